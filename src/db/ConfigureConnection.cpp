#include "db/ConfigureConnection.h"

#include "db/ConnectionString.h"
#include "db/ServerSetting.h"
#include "db/SharedConnection.h"

void ConfigureConnection(const QString &server) {
    Global::SetConnectionString(Global::ConnectionString(server));
    ServerSetting::Store(server);
}
