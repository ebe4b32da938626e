#pragma once

#include "RunParameters.h"

#include <QString>

// SQL texts for one archive number. Pure text building: no database, no widgets.
namespace Statements {

// A text between single quotes, each embedded quote doubled so that no
// input can end the literal early.
QString Quoted(const QString &text);

// Built once per run: "INSERT INTO tblArchivepathes (ArchiveID, ..., ArchiveSize, Active) VALUES ".
QString InsertColumnList(const RunParameters &params);

QString InsertStatement(const QString &columnList, const RunParameters &params, qint32 id);

QString UpdateStatement(const RunParameters &params, qint32 id);

} // namespace Statements
