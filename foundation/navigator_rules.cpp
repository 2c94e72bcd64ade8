// The record navigator's rules.
#include "foundation/navigator_rules.h"

#include "foundation/messages.h"

namespace dz {

// Translates the dataset into plain flags, so that NavigatorEnabledButtons can decide without a
// dataset at hand.
NavigatorDataState NavigatorStateOf(const Dataset *dataset, bool navigatorEnabled, bool hasBookmark) {
  NavigatorDataState s;
  s.navigatorEnabled = navigatorEnabled;
  s.hasBookmark = hasBookmark;
  // With no open dataset the defaults stand: inactive, at both ends and not modifiable. The
  // dataset is asked for its position and state only after this test.
  if (!dataset || !dataset->isOpen())
    return s;
  s.active = true;
  s.bof = dataset->bof();
  s.eof = dataset->eof();
  s.canModify = !dataset->readOnly();
  s.editing = dataset->state() == DatasetState::Edit || dataset->state() == DatasetState::Insert;
  s.browsing = dataset->state() == DatasetState::Browse;
  return s;
}

// Builds the set bit by bit from independent conditions. When bof and eof both hold, the six
// moving buttons and Delete are off, while Insert stays available on a modifiable dataset.
NavButtonSet NavigatorEnabledButtons(const NavigatorDataState &s) {
  if (!s.navigatorEnabled || !s.active)
    return 0;
  NavButtonSet set = 0;
  auto put = [&set](TNavigateBtnX b, bool on) {
    if (on)
      set |= NavBit(b);
  };
  put(nbxFirst, !s.bof);
  put(nbxPrior, !s.bof);
  put(nbxRW, !s.bof);
  put(nbxNext, !s.eof);
  put(nbxLast, !s.eof);
  put(nbxFF, !s.eof);
  put(nbxDelete, s.canModify && !(s.bof && s.eof));
  put(nbxInsert, s.canModify);
  // Refresh depends on canModify like the editing buttons, so a read-only dataset does not offer
  // it.
  put(nbxRefresh, s.canModify);
  put(nbxEdit, s.canModify && !s.editing);
  put(nbxPost, s.canModify && s.editing);
  put(nbxCancel, s.canModify && s.editing);
  put(nbxMark, s.browsing);
  put(nbxGoto, s.browsing && s.hasBookmark);
  return set;
}

// The order is that of TNavigateBtnX, since a hint is found by its button's number; a new button
// needs its entry here and in NavigatorJumpHints.
QStringList NavigatorDefaultHints() {
  return {QStringLiteral("Pierwszy"),
          QStringLiteral("50 pozycji do tyłu"),
          QStringLiteral("Poprzedni"),
          QStringLiteral("Następny"),
          QStringLiteral("50 pozycji do przodu"),
          QStringLiteral("Ostatni"),
          QStringLiteral("Nowy"),
          QStringLiteral("Usuń"),
          QStringLiteral("Popraw"),
          QStringLiteral("Wprowadź zmiany"),
          QStringLiteral("Anuluj zmiany"),
          QStringLiteral("Odśwież"),
          QStringLiteral("Zaznacz pozycję"),
          QStringLiteral("Idź do znacznika")};
}

// Same order as the default hints; the jump goes into entries 1 (nbxRW) and 4 (nbxFF).
QStringList NavigatorJumpHints(int jump) {
  const QString n = QString::number(jump);
  return {QStringLiteral("Pierwszy"),
          n + QStringLiteral(" pozycji do tylu"),
          QStringLiteral("Poprzedni"),
          QStringLiteral("Następny"),
          n + QStringLiteral(" pozycji do przodu"),
          QStringLiteral("Ostatni"),
          QStringLiteral("Nowy"),
          QStringLiteral("Usuń"),
          QStringLiteral("Popraw"),
          QStringLiteral("Wprowadź zmiany"),
          QStringLiteral("Anuluj zmiany"),
          QStringLiteral("Odswież"),
          QStringLiteral("Ustaw znacznik"),
          QStringLiteral("Idź do znacznika")};
}

QStringList NavigatorEffectiveHints(const QStringList &custom) {
  QStringList hints = NavigatorDefaultHints();
  // Both bounds are needed: a short custom list leaves the remaining defaults, and lines beyond
  // the last button are ignored.
  for (int i = 0; i < kNavButtonCount && i < custom.size(); ++i)
    if (!custom[i].isEmpty())
      hints[i] = custom[i];
  return hints;
}

NavigatorGeometry NavigatorLayout(int width, int height, int visibleCount, bool aligned) {
  // At least 1, so that the division below is defined with no visible button; the loop then adds
  // no widths.
  const int n = std::max(1, visibleCount);
  NavigatorGeometry g;
  g.width = std::max(width, n * kNavMinButtonWidth);
  g.height = std::max(height, kNavMinButtonHeight);
  const int buttonWidth = g.width / n;
  const int used = n * buttonWidth;
  // Cutting the width to the used part makes the remainder 0, so all buttons come out equally
  // wide.
  if (!aligned)
    g.width = used;
  int remainder = g.width - used;
  // Spreads the remainder evenly by a running error term. Three buttons in an aligned width of 65
  // get 21 each with 2 left over: running goes 1, -1 (+3 = 2, extra pixel), 0 (none), -2 (+3 = 1,
  // extra pixel), giving 22, 21, 22.
  int running = n / 2;
  for (int i = 0; i < visibleCount; ++i) {
    int space = 0;
    if (remainder != 0) {
      running -= remainder;
      if (running < 0) {
        running += n;
        space = 1;
      }
    }
    g.buttonWidths.push_back(buttonWidth + space);
  }
  return g;
}

// Does not consult NavigatorEnabledButtons; whether the button may run now is for the caller to
// settle. The bookmark belongs to the caller and changes only on Mark.
bool RunNavigatorAction(Dataset &ds, TNavigateBtnX button, int jump, bool confirmDelete,
                        QByteArray &bookmark) {
  switch (button) {
  case nbxFirst:
    ds.first();
    break;
  case nbxRW:
    ds.moveBy(-jump);
    break;
  case nbxPrior:
    ds.prior();
    break;
  case nbxNext:
    ds.next();
    break;
  case nbxFF:
    ds.moveBy(jump);
    break;
  case nbxLast:
    ds.last();
    break;
  case nbxInsert:
    ds.insert();
    break;
  case nbxDelete:
    // Questions switched off by the enabled hook answer IdOk here, as does a missing UserMessages,
    // whose default is the first button; the record is then removed without asking.
    if (confirmDelete && ConfirmMsg(QString::fromUtf8(kNavDeleteQuestion), MbOkCancel) != IdOk)
      return false;
    ds.remove();
    break;
  case nbxEdit:
    ds.edit();
    break;
  case nbxPost:
    ds.post();
    break;
  case nbxCancel:
    ds.cancel();
    break;
  case nbxRefresh:
    ds.refresh();
    break;
  case nbxMark:
    bookmark = ds.bookmark();
    break;
  case nbxGoto:
    if (bookmark.isEmpty())
      return false;
    ds.gotoBookmark(bookmark);
    break;
  }
  return true;
}

} // namespace dz
