/*
 * Stores the server setting at once on the calling thread, then posts the connection-string change
 * to the database thread.
 */
#include "db/ConfigureConnection.h"

#include "db/ConnectionString.h"
#include "db/DbThread.h"
#include "db/ServerSetting.h"
#include "db/SharedConnection.h"

void ConfigureConnection(const QString &server) {
    ServerSetting::Store(server);
    DbThread::Post(nullptr, [text = Global::ConnectionString(server)](const DbThread::Reply &) {
        Global::SetConnectionString(text);
    });
}
