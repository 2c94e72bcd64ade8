#include "shell/ui/program_entry.h"

#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/ui/application.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/update_package.h"
#include "platform/private_files.h"
#include "shell/command_line.h"
#include "shell/startup.h"
#include "shell/ui/splash_window.h"
#include "shell/ui/transfer_main_window.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace dz {

namespace {

QString g_privateDir;

// Hints stay on screen for 50 seconds unless a control asks for its own duration.
class HintPauseFilter : public QObject {
public:
  explicit HintPauseFilter(int ms) : ms_(ms) {}
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::ToolTip)
      if (auto *w = qobject_cast<QWidget *>(watched); w && w->toolTipDuration() < 0)
        w->setToolTipDuration(ms_);
    return false;
  }

private:
  int ms_;
};

// The system asking the program to end (SIGTERM, SIGINT, SIGHUP) closes the main window as the user
// would, so the run still ends through its own end and removes its folders.
class EndRequestWatch {
public:
  EndRequestWatch() {
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0)
      return;
    writeFd_ = fds_[1];
    notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
      char buf[16];
      while (::read(fds_[0], buf, sizeof buf) > 0) {
      }
      if (PMainF != nullptr && PMainF->isVisible())
        PMainF->close();
      else
        TerminateApplication();
    });
    struct sigaction sa {};
    sa.sa_handler = &EndRequestWatch::OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
      ::sigaction(sig, &sa, &old_[sig]);
  }
  ~EndRequestWatch() {
    if (!notifier_)
      return;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
      ::sigaction(sig, &old_[sig], nullptr);
    notifier_.reset();
    writeFd_ = -1;
    ::close(fds_[0]);
    ::close(fds_[1]);
  }

private:
  static void OnSignal(int) {
    if (writeFd_ >= 0) {
      const char c = 1;
      [[maybe_unused]] ssize_t n = ::write(writeFd_, &c, 1);
    }
  }
  static inline volatile int writeFd_ = -1;
  int fds_[2] = {-1, -1};
  struct sigaction old_[NSIG] {};
  std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace

QString EnginePrivateDir() {
  return g_privateDir;
}

GlobalInstance MainWindowInstance() {
  return {QStringLiteral("PMainF"), [] {
            PMainF = new TPMainF;
            return static_cast<QObject *>(PMainF);
          }};
}

int RunProgram(const QStringList &arguments, const std::vector<GlobalInstance> &instances) {
  // Whatever the run makes (the database's folders, settings, logs, exports, printouts) holds the
  // firms' data: its owner and his group may use it, nobody else on the machine.
  const unsigned fileMask = RestrictNewFilesToOwnerAndGroup();
  SetRunArguments(arguments);
  ClearApplicationTerminating();
  ClearTerminateRequest();
  // A failure after which the program cannot work on ends the run the way the start-up does.
  SetTerminateHook([] { TerminateApplication(); });

  EndRequestWatch endRequests;
  std::vector<QPointer<QObject>> created;
  std::unique_ptr<HintPauseFilter> hintPause;
  QMetaObject::Connection idle;
  bool startFailed = false;

  try {
    ProgramVars &v = Vars();
    v.ProductPrefix = QStringLiteral("RIzuvodiz");
    v.ProductName = QStringLiteral("Glimor Veririv");
    v.ExeName = QStringLiteral("DEzozore.exe");
    v.IniName = QStringLiteral("DEzozore.ini");
    v.ProgramVersion = kProgramVersion;
    v.BuildDate = QDate(2011, 4, 28);

    QRandomGenerator random(
        quint32(QDateTime::currentMSecsSinceEpoch() ^ (QDateTime::currentMSecsSinceEpoch() >> 32)));
    v.ConnectionId = MakeConnectionId(random);

    // An update of the program's files killed on the way is undone before anything runs from them.
    FinishInterruptedUpdate(QCoreApplication::applicationDirPath());
    g_privateDir = CreatePrivateDir();
    // Without the package that carries it the standard buttons still have their own Polish captions.
    InstallQtTranslation();

    SplashF = new TSplashF;
    SetStartupStatusHook([](const QString &text) { return SplashF != nullptr && SplashF->ShowStatus(text); });
    SplashF->show();
    SplashF->repaint();

    // The application's title: also the name the window system shows for a window without a title.
    QCoreApplication::setApplicationName(v.ProductPrefix);
    hintPause = std::make_unique<HintPauseFilter>(50000);
    qApp->installEventFilter(hintPause.get());
    KeepWindowsOnScreen();

    for (const GlobalInstance &instance : instances)
      created.emplace_back(instance.create());

    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
      idle = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] {
        if (PMainF)
          PMainF->AppIdle();
      });
  } catch (const std::exception &e) {
    startFailed = true;
    ErrorMsg(StartupFailureText(ExceptionText(e)));
    TerminateApplication();
  }

  // The main window is shown as the message loop starts: its show-time start-up runs inside the loop.
  if (PMainF != nullptr && !ApplicationTerminating())
    QTimer::singleShot(0, PMainF, [] {
      if (PMainF && !ApplicationTerminating())
        PMainF->show();
    });
  int result = QApplication::exec();
  if (startFailed || (PMainF != nullptr && PMainF->StartFailed))
    result = result == 0 ? 1 : result;

  QObject::disconnect(idle);
  RemoveTempDir();
  RemovePrivateDir(g_privateDir);
  g_privateDir.clear();
  Vars().WorkDir.clear();

  if (hintPause)
    qApp->removeEventFilter(hintPause.get());
  SetStartupStatusHook({});
  SetTerminateHook({});
  // What the application object would free at its end, newest first.
  for (auto it = created.rbegin(); it != created.rend(); ++it)
    delete it->data();
  PMainF = nullptr;
  delete SplashF;
  SplashF = nullptr;
  RestoreNewFileMask(fileMask);
  return result;
}

} // namespace dz
