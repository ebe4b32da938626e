"""Declared column types as SQL Server keeps them, for the TDS test server.

SQLite stores any text in any column; SQL Server converts a value for a
char/varchar column to the column's code page (what the code page cannot
hold becomes '?') and refuses a value longer than the column allows. Here
that is done by triggers the server adds to each table it creates, which
call the functions below (registered on every SQLite connection), and by a
temporary view answering INFORMATION_SCHEMA.COLUMNS."""
import re

# The database's default collation (Latin1_General_CI_AS: code page 1252).
DEFAULT_COLLATION = 'Latin1_General_CI_AS'
# Collations a test may name in a column definition, each with its code
# page; a name ending in _UTF8 is a UTF-8 collation (SQL Server 2019 on).
COLLATIONS = {
    'Latin1_General_CI_AS': 1252,
    'SQL_Latin1_General_CP1_CI_AS': 1252,
    'Latin1_General_100_CI_AS_SC_UTF8': 65001,
    'Cyrillic_General_CI_AS': 1251,
    'Greek_CI_AS': 1253,
    'Japanese_CI_AS': 932,
}
CODECS = {1252: 'cp1252', 1251: 'cp1251', 1253: 'cp1253', 932: 'cp932'}
TRUNCATION = 'velmoor-truncation'
TYPE_RE = re.compile(r'^\s*(N?)(VAR)?CHAR\s*(?:\(\s*(\d+|MAX|-1)\s*\))?', re.I)


def code_page(collation):
    return COLLATIONS.get(collation) if collation else None


def parse_type(declared):
    """(data type, maximum length or -1 for max, national) of a character
    type; None for any other type."""
    m = TYPE_RE.match(declared or '')
    if not m:
        return None
    national, var, size = bool(m.group(1)), bool(m.group(2)), m.group(3)
    name = ('n' if national else '') + ('var' if var else '') + 'char'
    if size is None:
        length = 1
    elif size.upper() in ('MAX', '-1'):
        length = -1
    else:
        length = int(size)
    return name, length, national


def in_code_page(text, page):
    """The text as a column of code page PAGE keeps it, converted per UTF-16
    unit: a character beyond the BMP becomes '??'."""
    if page == 65001 or text is None:
        return text
    codec = CODECS.get(page, 'cp1252')
    out = []
    for ch in text:
        if ord(ch) > 0xFFFF:
            out.append('??')
            continue
        try:
            ch.encode(codec)
            out.append(ch)
        except UnicodeEncodeError:
            out.append('?')
    return ''.join(out)


def stored_length(text, national, page):
    """The length SQL Server counts: UTF-16 units for n(var)char, bytes for
    (var)char."""
    if national:
        return len(text.encode('utf-16-le', 'surrogatepass')) // 2
    if page == 65001:
        return len(text.encode('utf-8', 'surrogatepass'))
    return len(in_code_page(text, page).encode(CODECS.get(page, 'cp1252'), 'replace'))


def table_columns(db, table):
    """[(column, data type, length, national, collation)] of the character
    columns of TABLE."""
    row = db.execute("SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = ?",
                     (table,)).fetchone()
    sql = row[0] if row else ''
    out = []
    for r in db.execute('PRAGMA main.table_info("%s")' % table.replace('"', '""')):
        parsed = parse_type(r[2])
        if not parsed:
            continue
        m = re.search(r'[\s,(]"?%s"?\s+[^,]*?\bCOLLATE\s+(\w+)' % re.escape(r[1]), sql, re.I)
        out.append((r[1],) + parsed + (m.group(1) if m else DEFAULT_COLLATION,))
    return out


class Columns:
    """The functions one SQLite connection needs, and what the last refused
    value was, for the error message."""

    def __init__(self, db):
        self.db = db
        self.refused = None  # (table, column, value, length allowed)
        for name in COLLATIONS:
            db.create_collation(name, lambda a, b: (a.lower() > b.lower()) - (a.lower() < b.lower()))
        db.create_function('velmoor_too_long', -1, self.too_long)
        db.create_function('velmoor_convert', 3, self.convert)
        db.create_function('velmoor_data_type', 1, self.data_type)
        db.create_function('velmoor_max_length', 1,
                           lambda t: parse_type(t)[1] if parse_type(t) else None)
        db.create_function('velmoor_collation', 3, self.collation)
        db.create_function('COLLATIONPROPERTY', 2,
                           lambda name, prop: code_page(name)
                           if (prop or '').lower() == 'codepage' else None)
        db.create_function('SCHEMA_NAME', 0, lambda: 'dbo')
        db.execute(
            'CREATE TEMP VIEW IF NOT EXISTS velmoor_information_schema_columns AS '
            "SELECT 'MVALT4' AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA, m.name AS TABLE_NAME, "
            'p.name AS COLUMN_NAME, p.cid + 1 AS ORDINAL_POSITION, '
            "CASE WHEN p.\"notnull\" THEN 'NO' ELSE 'YES' END AS IS_NULLABLE, "
            'velmoor_data_type(p.type) AS DATA_TYPE, '
            'velmoor_max_length(p.type) AS CHARACTER_MAXIMUM_LENGTH, '
            'velmoor_collation(m.name, p.name, p.type) AS COLLATION_NAME '
            "FROM main.sqlite_master m JOIN pragma_table_info(m.name) p WHERE m.type = 'table'")

    @staticmethod
    def data_type(declared):
        parsed = parse_type(declared)
        if parsed:
            return parsed[0]
        name = (declared or '').split('(')[0].strip().lower()
        return {'integer': 'int'}.get(name, name) or None

    def collation(self, table, column, declared):
        if not parse_type(declared):
            return None
        return next((c[4] for c in table_columns(self.db, table) if c[0] == column), None)

    def too_long(self, table, *pairs):
        """Arguments: the table, then column name and value pairs."""
        kinds = {c[0]: c for c in table_columns(self.db, table)}
        for column, value in zip(pairs[0::2], pairs[1::2]):
            kind = kinds.get(column)
            if kind is None or value is None or kind[2] < 0:
                continue
            text = value if isinstance(value, str) else str(value)
            if stored_length(text, kind[3], code_page(kind[4])) > kind[2]:
                self.refused = (table, column, text, kind[2])
                return 1
        return 0

    def convert(self, table, column, value):
        if not isinstance(value, str):
            return value
        kind = next((c for c in table_columns(self.db, table) if c[0] == column), None)
        if kind is None or kind[3]:
            return value
        return in_code_page(value, code_page(kind[4]))


def install(db, table):
    """Adds the triggers that make TABLE keep its declared character types."""
    columns = table_columns(db, table)
    if not columns:
        return
    q = '"%s"' % table.replace('"', '""')
    lit = "'%s'" % table.replace("'", "''")

    def check(prefix):
        args = ', '.join("'%s', %s.\"%s\"" % (c[0], prefix, c[0]) for c in columns)
        return 'velmoor_too_long(%s, %s)' % (lit, args)

    for event in ('INSERT', 'UPDATE'):
        db.execute('CREATE TRIGGER "velmoor_length_%s_%s" BEFORE %s ON %s WHEN %s BEGIN '
                   "SELECT RAISE(ABORT, '%s'); END"
                   % (event.lower(), table, event, q, check('NEW'), TRUNCATION))
    converted = [c for c in columns if not c[3] and code_page(c[4]) != 65001]
    if converted:
        sets = ', '.join('"%s" = velmoor_convert(%s, \'%s\', "%s")' % (c[0], lit, c[0], c[0])
                         for c in converted)
        for event in ('INSERT', 'UPDATE'):
            db.execute('CREATE TRIGGER "velmoor_codepage_%s_%s" AFTER %s ON %s BEGIN '
                       'UPDATE %s SET %s WHERE rowid = NEW.rowid; END'
                       % (event.lower(), table, event, q, q, sets))
