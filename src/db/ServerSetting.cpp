#include "db/ServerSetting.h"

#include <QSettings>
#include <algorithm>
#include <memory>

namespace ServerSetting {

namespace {
QString key() {
    return QStringLiteral("%1/%2").arg(QLatin1String(kSection), QLatin1String(kKey));
}

std::unique_ptr<QSettings> openStore() {
    auto settings =
        std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                    QLatin1String(kApplication), QLatin1String(kApplication));
    // Another application's or a system-wide file must not supply the server.
    settings->setFallbacksEnabled(false);
    return settings;
}
} // namespace

QString Read() {
    const auto settings = openStore();
    const QVariant value = settings->value(key());
    // An unreadable or garbled file counts as no setting at all: so does a
    // value that is no text (a list, a number) or holds control characters,
    // as a variant QSettings could not decode does.
    if (settings->status() != QSettings::NoError ||
        value.metaType() != QMetaType::fromType<QString>())
        return QLatin1String(kDefault);
    const QString server = value.toString();
    const bool garbled =
        std::any_of(server.begin(), server.end(), [](QChar c) { return c.unicode() < 0x20; });
    return garbled ? QLatin1String(kDefault) : server;
}

bool Store(const QString &server) {
    const auto settings = openStore();
    settings->setValue(key(), server);
    // Written through to the file now: the program may end without another word.
    settings->sync();
    return settings->status() == QSettings::NoError;
}

} // namespace ServerSetting
