#pragma once

#include "sql/RunParameters.h"

#include <QString>

// SQL texts for one archive number. Pure text building: no database, no widgets.
namespace Statements {

// How a text literal is written. SQL Server reads '...' in the database's
// code page and turns what it cannot hold into '?'; N'...' keeps every
// character. Other servers refuse or retype N'...', so it is for SQL Server only.
enum class Literals { Plain, National };

// A text between single quotes, each embedded quote doubled so that no
// input can end the literal early.
QString Quoted(const QString &text, Literals literals = Literals::Plain);

// Built once per run: "INSERT INTO tblArchivepathes (ArchiveID, ..., ArchiveSize, Active) VALUES ".
QString InsertColumnList(const RunParameters &params);

QString InsertStatement(const QString &columnList, const RunParameters &params, qint32 id,
                        Literals literals = Literals::Plain);

QString UpdateStatement(const RunParameters &params, qint32 id,
                        Literals literals = Literals::Plain);

// The statements of one run, an INSERT or an UPDATE by its mode; the
// INSERT's column list is built once.
class ForRun {
public:
    ForRun(const RunParameters &params, Literals literals);
    QString Statement(qint32 id) const;

private:
    const RunParameters &params_;
    Literals literals_;
    QString columnList_;
};

} // namespace Statements
