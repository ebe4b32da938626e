#include "ConfigureConnection.h"

#include "ConnectionString.h"
#include "ServerSetting.h"
#include "SharedConnection.h"

void ConfigureConnection(const QString &server) {
    Global::SetConnectionString(Global::ConnectionString(server));
    ServerSetting::Store(server);
}
