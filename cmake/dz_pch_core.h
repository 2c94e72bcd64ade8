// Headers nearly every file of the project includes: compiled once per target.
#pragma once
#ifdef __cplusplus
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#endif
