"""Checks the TDS test server through FreeTDS's ODBC driver (pyodbc).
Run by selfcheck.sh, which starts the server and sets up ODBC; exits non-zero
on the first failed check."""
import json
import os
import subprocess
import sys
import time

import pyodbc

DIR = os.environ['TDS_DIR']
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'tds-server.sh')
PORT = open(os.path.join(DIR, 'port')).read().strip()
USER, PASSWORD, DATABASE = (os.environ['TDS_' + key] for key in ('USER', 'PASSWORD', 'DATABASE'))
CS = ('DRIVER={SQL Server};server=127.0.0.1,%s;uid=%s;pwd=%%s;database=%s'
      % (PORT, USER, DATABASE))
GOOD = CS % PASSWORD
failures = []


def check(what, ok, detail=''):
    print(('ok   ' if ok else 'FAIL ') + what + ('' if ok else ': %s' % detail), flush=True)
    if not ok:
        failures.append(what)


def fault(*pairs):
    subprocess.run([SCRIPT, 'fault', DIR, *pairs], check=True)


def error_of(cur, sql):
    try:
        cur.execute(sql)
        return None
    except pyodbc.Error as e:
        return str(e)


def connect(timeout=5):
    c = pyodbc.connect(GOOD, autocommit=True, timeout=timeout)
    c.timeout = 5
    return c


def log_events():
    with open(os.path.join(DIR, 'log.jsonl')) as f:
        return [json.loads(line) for line in f]


def login():
    c = connect()
    check('DBMS name is what QODBC and the program expect',
          c.getinfo(pyodbc.SQL_DBMS_NAME) == 'Microsoft SQL Server', c.getinfo(pyodbc.SQL_DBMS_NAME))
    version = c.cursor().execute('SELECT @@VERSION').fetchone()[0]
    check('@@VERSION names the test double', version.startswith('Microsoft SQL Server')
          and 'Velmoor TDS test double' in version, version)
    try:
        pyodbc.connect(CS % 'wrong', timeout=5)
        check('a wrong password is refused', False, 'connected')
    except pyodbc.Error as e:
        check('a wrong password is refused with 18456',
              "Login failed for user '%s'." % USER in str(e), str(e))
    # FreeTDS tries a refused login a second time: both attempts show.
    outcomes = [e['accepted'] for e in log_events() if e['event'] == 'login']
    check('logins are logged with their outcome',
          outcomes[:2] == [True, True] and outcomes[2:] and not any(outcomes[2:]), outcomes)


def statements():
    cur = connect().cursor()
    cur.execute('DROP TABLE IF EXISTS tblArchivepathes')
    cur.execute('CREATE TABLE tblArchivepathes (ArchiveID INTEGER PRIMARY KEY, '
                'ArchivePath NVARCHAR(255), ArchiveUNC NVARCHAR(255), MirrorPath NVARCHAR(255), '
                'MirrorUNC NVARCHAR(255), ArchiveSize INTEGER, Active INTEGER)')
    rows = cur.execute('SELECT MAX(ArchiveID) FROM tblArchivepathes').fetchall()
    check('MAX over an empty table is one NULL int row',
          len(rows) == 1 and rows[0][0] is None and cur.description[0][1] is int, rows)
    cur.execute("INSERT INTO tblArchivepathes VALUES (1, N'Ж中😀', 'Ж中😀é', NULL, 'a''b', 5, 1)")
    check('INSERT reports its row count', cur.rowcount == 1, cur.rowcount)
    err = error_of(cur, "INSERT INTO tblArchivepathes VALUES (1, N'x', 'x', NULL, NULL, 1, 1)")
    check('a duplicate key is error 2627', err is not None and 'PRIMARY KEY' in err
          and '(2627)' in err, err)
    cur.execute('UPDATE tblArchivepathes SET Active = 0 WHERE ArchiveID = 99')
    check('an UPDATE touching nothing counts 0', cur.rowcount == 0, cur.rowcount)
    row = cur.execute('SELECT ArchivePath, ArchiveUNC, MirrorPath, MirrorUNC FROM tblArchivepathes '
                      'WHERE ArchiveID = (SELECT MAX(ArchiveID) FROM tblArchivepathes)').fetchone()
    check('N literals keep every character, plain ones only code page 1252, NULL stays NULL',
          tuple(row) == ('Ж中😀', '????é', None, "a'b"), row)
    check('columns carry their names',
          [d[0] for d in cur.description] == ['ArchivePath', 'ArchiveUNC', 'MirrorPath',
                                              'MirrorUNC'], cur.description)
    cur.execute('WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 20) '
                'INSERT INTO tblArchivepathes (ArchiveID, ArchivePath, ArchiveSize, Active) '
                "SELECT i, 'p' || i, i * 3000000000, 1 FROM n")
    check('INSERT ... SELECT counts its rows', cur.rowcount == 19, cur.rowcount)
    count = cur.execute('SELECT COUNT(*) FROM tblArchivepathes WHERE ArchiveID BETWEEN 5 AND 9'
                        ).fetchone()[0]
    check('COUNT with BETWEEN', count == 5, count)
    rows = cur.execute('SELECT ArchiveID, ArchiveSize FROM tblArchivepathes ORDER BY ArchiveID'
                       ).fetchall()
    check('big integers come back whole', rows[-1][1] == 60000000000, rows[-1])
    err = error_of(cur, 'UPDATE tblArchivepathes  WHERE ArchiveID = 17')
    check('UPDATE without SET is syntax error 102', err is not None and '(102)' in err, err)
    err = error_of(cur, 'SELECT * FROM tblNowhere')
    check('an unknown table is error 208', err is not None and "Invalid object name 'tblNowhere'"
          in err, err)
    cur.execute("CREATE TRIGGER trNoNine BEFORE INSERT ON tblArchivepathes WHEN NEW.ArchiveID = 99 "
                "BEGIN SELECT RAISE(ABORT, 'archive 99 is kept back'); END;")
    err = error_of(cur, "INSERT INTO tblArchivepathes (ArchiveID) VALUES (99)")
    check("a trigger's RAISE is error 50000 with its text", err is not None and '(50000)' in err
          and 'archive 99 is kept back' in err, err)
    texts = [e['text'] for e in log_events() if e['event'] == 'batch']
    check('the log keeps the batch text as sent',
          "INSERT INTO tblArchivepathes VALUES (1, N'Ж中😀', 'Ж中😀é', NULL, 'a''b', 5, 1)" in texts)


def faults():
    c = connect()
    cur = c.cursor()
    fault('refuse_id=21')
    err = error_of(cur, "INSERT INTO tblArchivepathes (ArchiveID, ArchivePath) VALUES (21, N'r')")
    check('refuse_id refuses the INSERT with 50000', err is not None and '(50000)' in err
          and '21' in err, err)
    err = error_of(cur, "UPDATE tblArchivepathes SET Active = 0 WHERE ArchiveID = 21")
    check('refuse_id refuses the UPDATE', err is not None and '(50000)' in err, err)
    cur.execute("INSERT INTO tblArchivepathes (ArchiveID, ArchivePath) VALUES (22, N'ok')")
    check('refuse_id lets other archives through', cur.rowcount == 1, cur.rowcount)
    fault()
    n = cur.execute('SELECT COUNT(*) FROM tblArchivepathes WHERE ArchiveID = 21').fetchone()[0]
    check('a refused archive was not written', n == 0, n)

    fault('drop_at_batch=2')
    cur.execute('SELECT COUNT(*) FROM tblArchivepathes').fetchall()
    err = error_of(cur, "INSERT INTO tblArchivepathes (ArchiveID) VALUES (23)")
    check('drop_at_batch breaks the connection at that batch', err is not None, err)
    fault()
    n = connect().cursor().execute('SELECT COUNT(*) FROM tblArchivepathes WHERE ArchiveID = 23'
                                   ).fetchone()[0]
    check('a dropped batch was not run', n == 0, n)

    c = connect()
    c.timeout = 2
    fault('silent_from_batch=1', 'attention_when_silent=true')
    start = time.monotonic()
    err = error_of(c.cursor(), 'SELECT COUNT(*) FROM tblArchivepathes')
    took = time.monotonic() - start
    check('a silent server makes the query time out', err is not None and 'HYT00' in err, err)
    check('the acknowledged ATTENTION ends the wait at the query timeout', took < 3.5, took)
    fault()
    n = c.cursor().execute('SELECT COUNT(*) FROM tblArchivepathes').fetchone()[0]
    check('the connection works on after a cancelled statement', n > 0, n)
    attn = [e for e in log_events() if e['event'] == 'attention']
    check('the ATTENTION is logged as answered', attn and attn[-1]['answered'], attn[-1:])

    c = connect()
    c.timeout = 2
    fault('silent_from_batch=1')
    err = error_of(c.cursor(), 'SELECT COUNT(*) FROM tblArchivepathes')
    check('without an answer to the ATTENTION the statement fails too',
          err is not None and 'HYT00' in err, err)
    try:
        pyodbc.connect(GOOD, timeout=2)
        check('new logins stay unanswered while silent', False, 'connected')
    except pyodbc.Error as e:
        check('new logins stay unanswered while silent', True)
    fault()

    fault('silent_login=true')
    start = time.monotonic()
    try:
        pyodbc.connect(GOOD, timeout=2)
        check('silent_login keeps logins from completing', False, 'connected')
    except pyodbc.Error as e:
        check('silent_login keeps logins from completing', 'HYT00' in str(e), str(e))
    took = time.monotonic() - start
    check('a silent login fails within two login timeouts', took < 5, took)
    fault()
    check('clearing the faults restores service', connect().cursor().execute('SELECT 1')
          .fetchone()[0] == 1)


if __name__ == '__main__':
    for group in (login, statements, faults):
        try:
            group()
        except Exception as e:  # a crash in one group is one failure, not the end
            check(group.__name__ + ' ran through', False, repr(e))
    sys.exit(1 if failures else 0)
