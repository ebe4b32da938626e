#!/usr/bin/env python3
"""A small SQL Server stand-in for the tests: speaks TDS 7.4 to FreeTDS's ODBC
driver on 127.0.0.1 and keeps the data in SQLite.

    tds_server.py --dir DIR

DIR receives: port (the port, once listening), pid, data.sqlite, log.jsonl
(one JSON object per line) and, written by a test, faults.json (switches,
re-read whenever the file changes). Standard library only.
"""
import argparse
import json
import os
import re
import select
import socket
import socketserver
import sqlite3
import struct
import sys
import threading
import time

import column_types

# The fixed login, handed over by tds-server.sh from where the program states it.
USER = PASSWORD = DATABASE = None
SERVER_NAME = 'VELMOOR-TDS'
PRODUCT = 'Microsoft SQL Server'
PRODUCT_VERSION = (16, 0, 1000)  # reported as 16.0.1000, SQL Server 2022 RTM
VERSION_TEXT = ('Microsoft SQL Server 2022 (RTM) - 16.0.1000.6 (X64) - '
                'Velmoor TDS test double (SQLite %s behind TDS 7.4), not a real SQL Server'
                % sqlite3.sqlite_version)
TABLE_MARK = 'tblarchivepathes'  # batches naming it are the ones fault counting sees

# Latin1_General_CI_AS: LCID 0x0409, case/kana/width insensitive, sort id 0 -> code page 1252.
COLLATION = bytes([0x09, 0x04, 0xD0, 0x00, 0x00])

# Packet types
PT_BATCH, PT_RPC, PT_REPLY, PT_ATTENTION, PT_LOGIN7, PT_TM, PT_PRELOGIN = 1, 3, 4, 6, 16, 14, 18
# DONE status bits
DONE_MORE, DONE_ERROR, DONE_INXACT, DONE_COUNT, DONE_ATTN = 0x01, 0x02, 0x04, 0x10, 0x20
CURCMD = {'SELECT': 0xC1, 'INSERT': 0xC3, 'DELETE': 0xC4, 'UPDATE': 0xC5}


# ---------------------------------------------------------------- encoding

def u16(text):
    return text.encode('utf-16-le', 'surrogatepass')


def b_varchar(text):
    data = u16(text)
    return bytes([len(data) // 2]) + data


def us_varchar(text):
    data = u16(text)
    return struct.pack('<H', len(data) // 2) + data


def b_varbyte(data):
    return bytes([len(data)]) + data


def tok_envchange(kind, new, old):
    body = bytes([kind]) + new + old
    return b'\xE3' + struct.pack('<H', len(body)) + body


def tok_message(is_error, number, cls, text, state=1, line=1):
    body = (struct.pack('<iBB', number, state, cls) + us_varchar(text) + b_varchar(SERVER_NAME)
            + b_varchar('') + struct.pack('<i', line))
    return (b'\xAA' if is_error else b'\xAB') + struct.pack('<H', len(body)) + body


def tok_returnvalue(ordinal, name, value):
    """An int OUTPUT parameter's value."""
    return (b'\xAC' + struct.pack('<H', ordinal) + b_varchar(name) + b'\x01'
            + struct.pack('<IH', 0, 0x0001) + b'\x26\x04\x04' + struct.pack('<i', value))


def tok_done(status=0, curcmd=0, count=0):
    return b'\xFD' + struct.pack('<HHQ', status, curcmd, count)


def tok_doneinproc(status=0, curcmd=0, count=0):
    """The end of one statement inside a trigger or procedure."""
    return b'\xFF' + struct.pack('<HHQ', status | DONE_MORE, curcmd, count)


def to_codepage(text):
    """What a varchar literal of a code page 1252 database keeps: SQL Server
    converts per UTF-16 unit, so a character beyond the BMP becomes '??'."""
    out = []
    for ch in text:
        if ord(ch) > 0xFFFF:
            out.append('??')
            continue
        try:
            ch.encode('cp1252')
            out.append(ch)
        except UnicodeEncodeError:
            out.append('?')
    return ''.join(out)


# ---------------------------------------------------------------- SQL text

def tokenize(text):
    """(kind, raw) pairs; kinds: ws comment str nstr qident var num ident punct.
    Only what the literal rewriting and statement splitting need."""
    toks, i, n = [], 0, len(text)

    def quoted(start, q):
        j = start + 1
        while True:
            k = text.find(q, j)
            if k < 0:
                return n
            if k + 1 < n and text[k + 1] == q:
                j = k + 2
                continue
            return k + 1

    while i < n:
        c = text[i]
        if c.isspace():
            j = i
            while j < n and text[j].isspace():
                j += 1
            toks.append(('ws', text[i:j]))
        elif text.startswith('--', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            toks.append(('comment', text[i:j]))
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            toks.append(('comment', text[i:j]))
        elif c in 'Nn' and i + 1 < n and text[i + 1] == "'":
            j = quoted(i + 1, "'")
            toks.append(('nstr', text[i:j]))
        elif c == "'":
            j = quoted(i, "'")
            toks.append(('str', text[i:j]))
        elif c == '"':
            j = quoted(i, '"')
            toks.append(('qident', text[i:j]))
        elif c == '[':
            j = text.find(']', i)
            j = n if j < 0 else j + 1
            toks.append(('qident', text[i:j]))
        elif c == '@':
            j = re.compile(r'@@?\w*').match(text, i).end()
            toks.append(('var', text[i:j]))
        elif c.isdigit() or (c == '.' and i + 1 < n and text[i + 1].isdigit()):
            j = re.compile(r'\d*\.?\d*(?:[eE][+-]?\d+)?').match(text, i).end()
            toks.append(('num', text[i:j]))
        elif c.isalpha() or c in '_#':
            j = re.compile(r'[\w#$]+').match(text, i).end()
            toks.append(('ident', text[i:j]))
        else:
            j = i + 1
            toks.append(('punct', c))
        i = j
    return toks


def literal_body(raw):
    """Content of a '...' token without its quotes (still with '' escapes)
    and whether it was closed."""
    closed = len(raw) >= 2 and raw.endswith("'") and (len(raw) - len(raw.rstrip("'"))) % 2 == 1
    return (raw[1:-1] if closed else raw[1:]), closed


def ident_name(raw):
    if raw[:1] in '["':
        return raw[1:-1]
    return raw


class Statement:
    def __init__(self, toks):
        self.toks = toks
        self.words = [(k, r) for k, r in toks if k not in ('ws', 'comment')]
        self.keyword = self.words[0][1].upper() if self.words and self.words[0][0] == 'ident' else ''

    def word(self, i):
        return self.words[i][1].upper() if i < len(self.words) else ''


def split_statements(toks):
    """Statements end at ';' unless SQLite says the text is not complete yet
    (a CREATE TRIGGER body holds semicolons of its own)."""
    stmts, cur = [], []
    for tok in toks:
        cur.append(tok)
        if tok == ('punct', ';') and sqlite3.complete_statement(''.join(r for _, r in cur)):
            stmts.append(Statement(cur))
            cur = []
    if any(k not in ('ws', 'comment') for k, _ in cur):
        stmts.append(Statement(cur))
    return [s for s in stmts if s.words and s.words != [('punct', ';')]]


def insert_archive_ids(st):
    """ArchiveID values given literally by an INSERT ... VALUES statement."""
    w = st.words
    try:
        into = next(i for i, (k, r) in enumerate(w) if r.upper() == 'INTO')
    except StopIteration:
        return []
    i = into + 2
    column = 0
    if i < len(w) and w[i][1] == '(':
        cols, i = [], i + 1
        while i < len(w) and w[i][1] != ')':
            if w[i][0] in ('ident', 'qident'):
                cols.append(ident_name(w[i][1]).lower())
            i += 1
        if 'archiveid' not in cols:
            return []
        column, i = cols.index('archiveid'), i + 1
    if i >= len(w) or w[i][1].upper() != 'VALUES':
        return []
    found, i = [], i + 1
    while i < len(w) and w[i][1] == '(':
        depth, pos, values, current, i = 0, 0, [], [], i + 1
        while i < len(w):
            r = w[i][1]
            if r == '(':
                depth += 1
            elif r == ')':
                if depth == 0:
                    break
                depth -= 1
            if r == ',' and depth == 0:
                values.append(current)
                current = []
            else:
                current.append(w[i])
            i += 1
        values.append(current)
        if column < len(values):
            v = values[column]
            if len(v) == 1 and v[0][0] == 'num':
                found.append(v[0][1])
            elif len(v) == 1 and v[0][0] in ('str', 'nstr'):
                found.append(literal_body(v[0][1].lstrip('Nn'))[0])
        i += 1
        if i < len(w) and w[i][1] == ',':
            i += 1
    return found


def touches_archive(st, number, params=None):
    """Whether an INSERT or UPDATE statement names archive NUMBER (given
    literally or as a parameter)."""
    target = str(number)
    if params:
        toks = [('num', str(params[r[1:]])) if k == 'var' and isinstance(params.get(r[1:]), int)
                else (k, r) for k, r in st.toks]
        st = Statement(toks)
    words = [r.upper() for _, r in st.words]
    if 'INSERT' in words or 'REPLACE' in words:
        if any(v.strip() == target or v.lstrip('0') == target.lstrip('0') and v.isdigit()
               for v in insert_archive_ids(st)):
            return True
    if 'UPDATE' in words:
        w = st.words
        for i in range(len(w) - 2):
            if ident_name(w[i][1]).lower() == 'archiveid' and w[i + 1][1] == '=' \
                    and w[i + 2][0] == 'num' and w[i + 2][1].lstrip('0') == target.lstrip('0'):
                return True
    return False


# ---------------------------------------------------------------- RPC parameters

PROC_IDS = {1: 'sp_cursor', 2: 'sp_cursoropen', 3: 'sp_cursorprepare', 4: 'sp_cursorexecute',
            5: 'sp_cursorprepexec', 6: 'sp_cursorunprepare', 7: 'sp_cursorfetch',
            8: 'sp_cursoroption', 9: 'sp_cursorclose', 10: 'sp_executesql', 11: 'sp_prepare',
            12: 'sp_execute', 13: 'sp_prepexec', 14: 'sp_prepexecrpc', 15: 'sp_unprepare'}
FIXED = {0x1F: 0, 0x30: 1, 0x32: 1, 0x34: 2, 0x38: 4, 0x7F: 8, 0x3B: 4, 0x3E: 8, 0x3C: 8,
         0x3D: 8, 0x3A: 4, 0x7A: 4}
BYTELEN = {0x26, 0x68, 0x6D, 0x6E, 0x6F, 0x24, 0x6A, 0x6C, 0x28, 0x29, 0x2A, 0x2B}
SHORTLEN_TEXT = {0xA7: 'cp1252', 0xAF: 'cp1252', 0xE7: 'utf-16-le', 0xEF: 'utf-16-le'}
SHORTLEN_BIN = {0xA5, 0xAD}
LONGLEN = {0x23: 'cp1252', 0x63: 'utf-16-le', 0x22: None}


def number_value(t, data):
    if t in (0x30,):
        return data[0]
    if t in (0x32, 0x68):
        return data[0] & 1
    if t in (0x34, 0x38, 0x7F, 0x26):
        return int.from_bytes(data, 'little', signed=True)
    if t in (0x3B, 0x3E, 0x6D):
        return struct.unpack('<f' if len(data) == 4 else '<d', data)[0]
    if t in (0x3C, 0x7A, 0x6E):
        if len(data) == 8:
            hi, lo = struct.unpack('<iI', data)
            return ((hi << 32) | lo) / 10000
        return struct.unpack('<i', data)[0] / 10000
    return data


def parse_rpc_params(b, pos):
    """[(name, value, is_output)] of an RPC request, values as Python objects."""
    out = []
    while pos < len(b) and b[pos] not in (0x80, 0xFF, 0xFE):
        n = b[pos]
        name = b[pos + 1:pos + 1 + 2 * n].decode('utf-16-le', 'replace')
        pos += 1 + 2 * n
        status, t = b[pos], b[pos + 1]
        pos += 2
        if t in FIXED:
            size = FIXED[t]
            value = number_value(t, b[pos:pos + size]) if size else None
            pos += size
        elif t in BYTELEN:
            scale = 0
            if t in (0x6A, 0x6C):
                scale = b[pos + 2]
                pos += 3
            elif t in (0x29, 0x2A, 0x2B):
                pos += 1
            elif t != 0x28:
                pos += 1
            size = b[pos]
            data = b[pos + 1:pos + 1 + size]
            pos += 1 + size
            if not size:
                value = None
            elif t in (0x6A, 0x6C):
                magnitude = int.from_bytes(data[1:], 'little')
                value = (magnitude if data[0] else -magnitude) / 10 ** scale if scale \
                    else (magnitude if data[0] else -magnitude)
            elif t == 0x6F:
                days, ticks = struct.unpack('<iI', data) if size == 8 else struct.unpack('<HH', data)
                if size == 4:
                    ticks *= 60 * 300
                stamp = time.gmtime((days - 25567) * 86400 + ticks // 300)
                value = time.strftime('%Y-%m-%d %H:%M:%S', stamp) + '.%03d' % (ticks % 300 * 10 // 3)
            elif t in (0x24, 0x28, 0x29, 0x2A, 0x2B):
                value = data
            else:
                value = number_value(t, data)
        elif t in SHORTLEN_TEXT or t in SHORTLEN_BIN:
            maxlen = struct.unpack('<H', b[pos:pos + 2])[0]
            pos += 2
            if t in SHORTLEN_TEXT:
                pos += 5  # collation
            if maxlen == 0xFFFF:
                total = struct.unpack('<Q', b[pos:pos + 8])[0]
                pos += 8
                if total == 0xFFFFFFFFFFFFFFFF:
                    data = None
                else:
                    data = bytearray()
                    while True:
                        chunk = struct.unpack('<I', b[pos:pos + 4])[0]
                        pos += 4
                        if not chunk:
                            break
                        data += b[pos:pos + chunk]
                        pos += chunk
                    data = bytes(data)
            else:
                size = struct.unpack('<H', b[pos:pos + 2])[0]
                pos += 2
                data = None if size == 0xFFFF else b[pos:pos + size]
                pos += 0 if size == 0xFFFF else size
            value = data if data is None or t in SHORTLEN_BIN else \
                data.decode(SHORTLEN_TEXT[t], 'surrogatepass' if t in (0xE7, 0xEF) else 'replace')
        elif t in LONGLEN:
            pos += 4  # max length
            if LONGLEN[t]:
                pos += 5
            size = struct.unpack('<i', b[pos:pos + 4])[0]
            pos += 4
            data = None if size < 0 else b[pos:pos + size]
            pos += max(size, 0)
            value = data if data is None or LONGLEN[t] is None else \
                data.decode(LONGLEN[t], 'surrogatepass' if t == 0x63 else 'replace')
        else:
            raise ValueError('parameter type 0x%02x not understood' % t)
        out.append((name, value, bool(status & 1)))
    return out


def bind_params(definition, values):
    """Values by the names the definition (\"@P1 int,@P2 nvarchar(4000)\") gives them;
    a value for a varchar parameter keeps only what code page 1252 holds."""
    decl = []
    for part in re.split(r',(?![^()]*\))', definition or ''):
        m = re.match(r'\s*@(\w+)\s+(\w+)', part)
        if m:
            decl.append((m.group(1), m.group(2).lower()))
    bound = {}
    for i, (name, value, _) in enumerate(values):
        key = name.lstrip('@') if name else (decl[i][0] if i < len(decl) else 'P%d' % (i + 1))
        kind = next((d for n, d in decl if n.lower() == key.lower()), '')
        if isinstance(value, str) and kind in ('varchar', 'char', 'text'):
            value = to_codepage(value)
        bound[key] = value
    return bound


TYPE_INFO_COLUMNS = ('TYPE_NAME', 'DATA_TYPE', 'PRECISION', 'LITERAL_PREFIX', 'LITERAL_SUFFIX',
                     'CREATE_PARAMS', 'NULLABLE', 'CASE_SENSITIVE', 'SEARCHABLE',
                     'UNSIGNED_ATTRIBUTE', 'MONEY', 'AUTO_INCREMENT', 'LOCAL_TYPE_NAME',
                     'MINIMUM_SCALE', 'MAXIMUM_SCALE', 'SQL_DATA_TYPE', 'SQL_DATETIME_SUB',
                     'NUM_PREC_RADIX', 'INTERVAL_PRECISION', 'USERTYPE')
# The types this server hands out, as sp_datatype_info describes them.
TYPE_INFO = [
    ('int', 4, 10, None, None, None, 1, 0, 2, 0, 0, 0, 'int', 0, 0, 4, None, 10, None, 7),
    ('bigint', -5, 19, None, None, None, 1, 0, 2, 0, 0, 0, 'bigint', 0, 0, -5, None, 10, None, 0),
    ('float', 6, 53, None, None, None, 1, 0, 2, 0, 0, 0, 'float', None, None, 6, None, 2, None, 8),
    ('datetime', 11, 23, "'", "'", None, 1, 0, 3, None, 0, None, 'datetime', 3, 3, 9, 3, None,
     None, 12),
    ('nvarchar', -9, 4000, "N'", "'", 'max length', 1, 0, 3, None, 0, None, 'nvarchar', None,
     None, -9, None, None, None, 0),
    ('varbinary', -3, 8000, '0x', None, 'max length', 1, 0, 2, None, 0, None, 'varbinary', None,
     None, -3, None, None, None, 4),
]


# ---------------------------------------------------------------- shared state

class Shared:
    """What all connections share: the log, the fault switches and their counter."""

    def __init__(self, folder):
        self.dir = folder
        self.db_path = os.path.join(folder, 'data.sqlite')
        self.faults_path = os.path.join(folder, 'faults.json')
        self.lock = threading.Lock()
        self.log_file = open(os.path.join(folder, 'log.jsonl'), 'a', encoding='ascii')
        self.seq = 0
        self.connections = 0
        self.faults = {}
        self.faults_sig = None
        self.table_batches = 0
        self.silenced = False

    def log(self, **event):
        with self.lock:
            self.seq += 1
            event = dict(seq=self.seq, time=round(time.time(), 3), **event)
            # ASCII with \u escapes (surrogate pairs for emoji): any JSON reader takes it.
            self.log_file.write(json.dumps(event, ensure_ascii=True) + '\n')
            self.log_file.flush()

    def next_connection(self):
        with self.lock:
            self.connections += 1
            return self.connections

    def refresh_faults(self):
        """Re-reads faults.json when it was replaced or changed; a new setting
        restarts the batch counting and ends any silence."""
        try:
            st = os.stat(self.faults_path)
            sig = (st.st_ino, st.st_mtime_ns, st.st_size)
        except FileNotFoundError:
            sig = None
        with self.lock:
            if sig == self.faults_sig:
                return dict(self.faults)
            if sig is None:
                faults = {}
            else:
                try:
                    with open(self.faults_path, encoding='utf-8') as f:
                        text = f.read()
                    faults = json.loads(text) if text.strip() else {}
                    if not isinstance(faults, dict):
                        raise ValueError('not an object')
                except (OSError, ValueError):
                    return dict(self.faults)  # half written: try again next time
            self.faults, self.faults_sig = faults, sig
            self.table_batches, self.silenced = 0, False
        self.log(event='faults', faults=faults)
        return dict(faults)

    def count_table_batch(self, faults):
        """Counts a batch naming the table; returns 'drop', 'silent' or None."""
        with self.lock:
            self.table_batches += 1
            k = self.table_batches
            drop = faults.get('drop_at_batch')
            silent = faults.get('silent_from_batch')
            if isinstance(drop, int) and k == drop:
                return 'drop'
            if isinstance(silent, int) and k >= silent:
                self.silenced = True
            return 'silent' if self.silenced else None

    def is_silenced(self):
        with self.lock:
            return self.silenced


class Dropped(Exception):
    pass


# ---------------------------------------------------------------- one connection

class Connection(socketserver.BaseRequestHandler):
    def setup(self):
        self.shared = self.server.shared
        self.sock = self.request
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.number = self.shared.next_connection()
        self.packet_size = 4096
        self.packet_id = 1
        self.db = None
        self.logged_in = False
        self.mute = False
        self.trancount = 0
        self.implicit = False
        self.nocount = False
        self.rowcount = 0
        self.attention_pending = False
        self.acked = 0x74000004
        self.columns = None
        self.faults = {}
        self.prepared = {}
        self.next_handle = 1

    # -- socket level

    def recv_exact(self, n):
        data = bytearray()
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return bytes(data)

    def read_message(self):
        """One client message, reassembled from its packets: (type, status, payload)."""
        payload = bytearray()
        while True:
            ptype, status, length = struct.unpack('>BBH', self.recv_exact(4))
            self.recv_exact(4)  # spid, packet id, window
            if length < 8:
                raise EOFError
            payload += self.recv_exact(length - 8)
            if status & 0x01:
                return ptype, status, bytes(payload)

    def send_packet(self, data, last):
        header = struct.pack('>BBHHBB', PT_REPLY, 1 if last else 0, len(data) + 8, 0,
                             self.packet_id, 0)
        self.packet_id = (self.packet_id + 1) % 256
        self.sock.sendall(header + data)

    def attention_waiting(self):
        """Whether the client has sent an ATTENTION while a reply is going out."""
        if self.attention_pending:
            return True
        try:
            readable, _, _ = select.select([self.sock], [], [], 0)
            if readable:
                head = self.sock.recv(1, socket.MSG_PEEK)
                if head and head[0] == PT_ATTENTION:
                    self.attention_pending = True
        except OSError:
            pass
        return self.attention_pending

    # -- main loop

    def handle(self):
        peer = '%s:%d' % self.client_address[:2]
        self.shared.log(event='connect', conn=self.number, peer=peer)
        self.mute = bool(self.shared.refresh_faults().get('silent_login'))
        try:
            while True:
                ptype, status, payload = self.read_message()
                faults = self.shared.refresh_faults()
                if self.mute:
                    self.shared.log(event='unanswered', conn=self.number, type=ptype,
                                    fault='silent_login')
                    continue
                if status & 0x02:  # the client withdrew this message
                    continue
                self.dispatch(ptype, payload, faults)
        except (EOFError, ConnectionError, Dropped):
            pass
        except OSError:
            pass
        finally:
            self.shared.log(event='close', conn=self.number)
            if self.db is not None:
                try:
                    self.db.close()
                except sqlite3.Error:
                    pass

    def dispatch(self, ptype, payload, faults):
        if ptype == PT_ATTENTION:
            self.attention_pending = False
            silent = self.shared.is_silenced() and not faults.get('attention_when_silent')
            self.shared.log(event='attention', conn=self.number, answered=not silent)
            if not silent:
                self.reply([tok_done(DONE_ATTN)])
            return
        if ptype == PT_BATCH:
            self.on_batch(payload, faults)
            return
        if self.shared.is_silenced():
            self.shared.log(event='unanswered', conn=self.number, type=ptype,
                            fault='silent_from_batch')
            return
        if ptype == PT_PRELOGIN:
            # A slow login: the client waits this long for the first answer.
            time.sleep(faults.get('slow_login_ms', 0) / 1000)
            self.on_prelogin(payload)
        elif ptype == PT_LOGIN7:
            self.on_login(payload)
        elif not self.logged_in:
            raise Dropped()  # as SQL Server: nothing but a login before a login
        elif ptype == PT_RPC:
            self.on_rpc(payload, faults)
        elif ptype == PT_TM:
            self.on_transaction_manager(payload)
        else:
            self.shared.log(event='unknown', conn=self.number, type=ptype)
            self.reply([tok_message(True, 4002, 16, 'The incoming tabular data stream (TDS) '
                                    'protocol stream is incorrect.'), tok_done(DONE_ERROR)])

    def unanswered(self, fault):
        """Carries out a fault switch: a drop hangs up, a silent request gets no
        answer (True). No fault: False."""
        if fault == 'drop':
            try:
                self.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            raise Dropped()
        return fault == 'silent'

    def reply(self, tokens):
        """Sends tokens as one reply message split into packets of the agreed
        size. An ATTENTION arriving meanwhile ends the reply at a token
        boundary and is acknowledged; returns False then."""
        room = self.packet_size - 8
        buf = bytearray()
        for tok in tokens:
            buf += tok
            while len(buf) > room:
                self.send_packet(bytes(buf[:room]), False)
                del buf[:room]
                if self.attention_waiting():
                    # Finish the token begun, drop the rest, acknowledge the cancel.
                    while len(buf) > room:
                        self.send_packet(bytes(buf[:room]), False)
                        del buf[:room]
                    self.send_packet(bytes(buf), True)
                    self.acknowledge_attention()
                    return False
        while len(buf) > room:
            self.send_packet(bytes(buf[:room]), False)
            del buf[:room]
        self.send_packet(bytes(buf), True)
        return True

    def acknowledge_attention(self):
        ptype, _, _ = self.read_message()
        self.attention_pending = False
        self.shared.log(event='attention', conn=self.number, answered=True, during_reply=True)
        self.reply([tok_done(DONE_ATTN)])

    # -- login

    def on_prelogin(self, payload):
        encryption = None
        i = 0
        while i < len(payload) and payload[i] != 0xFF and i + 5 <= len(payload):
            token, offset, length = struct.unpack('>BHH', payload[i:i + 5])
            if token == 1 and length >= 1 and offset < len(payload):
                encryption = payload[offset]
            i += 5
        self.shared.log(event='prelogin', conn=self.number, encryption=encryption)
        options = [(0, bytes([PRODUCT_VERSION[0], PRODUCT_VERSION[1]]) +
                    struct.pack('>H', PRODUCT_VERSION[2]) + b'\0\0'),
                   (1, b'\x02'),  # ENCRYPT_NOT_SUP
                   (2, b'\x00'),
                   (3, struct.pack('>I', self.number)),
                   (4, b'\x00')]
        head = bytearray()
        body = bytearray()
        offset = len(options) * 5 + 1
        for token, data in options:
            head += struct.pack('>BHH', token, offset + len(body), len(data))
            body += data
        self.reply([bytes(head) + b'\xFF' + bytes(body)])

    def on_login(self, p):
        def field(pos):
            off, length = struct.unpack('<HH', p[pos:pos + 4])
            return p[off:off + 2 * length]

        def text(pos):
            return field(pos).decode('utf-16-le', 'replace')

        requested_size = struct.unpack('<I', p[8:12])[0]
        option3 = p[27]
        user = text(40)
        password = bytes(((b ^ 0xA5) & 0x0F) << 4 | ((b ^ 0xA5) >> 4)
                         for b in field(44)).decode('utf-16-le', 'replace')
        app, database, language = text(48), text(68), text(64)
        # Names compare under the server's Windows collation, where NUL weighs
        # nothing (QODBC passes its connection string with the terminating NUL,
        # so the last value arrives with one); the password compares exactly.
        accepted = (user.replace('\0', ''), password, database.replace('\0', '')) == \
            (USER, PASSWORD, DATABASE) and not self.shared.refresh_faults().get('refuse_login')
        self.shared.log(event='login', conn=self.number, user=user, database=database, app=app,
                        tds_version='%08x' % struct.unpack('<I', p[4:8])[0],
                        packet_size=requested_size, accepted=accepted)
        if not accepted:
            # SQL Server names only the user, whatever was wrong, and hangs up.
            self.reply([tok_message(True, 18456, 14, "Login failed for user '%s'." % user),
                        tok_done(DONE_ERROR)])
            raise Dropped()
        size = requested_size if 512 <= requested_size <= 32767 else 4096
        self.db = sqlite3.connect(self.shared.db_path, timeout=5, isolation_level=None,
                                  check_same_thread=False)
        self.db.execute('PRAGMA synchronous=NORMAL')
        self.columns = column_types.Columns(self.db)
        tokens = [tok_envchange(1, b_varchar(DATABASE), b_varchar('master')),
                  tok_message(False, 5701, 0, "Changed database context to '%s'." % DATABASE,
                              state=2),
                  tok_envchange(7, b_varbyte(COLLATION), b_varbyte(b'')),
                  tok_envchange(2, b_varchar('us_english'), b_varchar('')),
                  tok_message(False, 5703, 0, 'Changed language setting to us_english.')]
        # An older server acknowledges the version it speaks (7.2 for 2005,
        # 7.3 for 2008), lower than the 7.4 asked for.
        acked = int(str(self.shared.refresh_faults().get('loginack_version', '74000004')), 16)
        self.acked = acked
        ack = (bytes([1]) + struct.pack('>I', acked) + b_varchar(PRODUCT)
               + bytes([PRODUCT_VERSION[0], PRODUCT_VERSION[1]])
               + struct.pack('>H', PRODUCT_VERSION[2]))
        tokens.append(b'\xAD' + struct.pack('<H', len(ack)) + ack)
        # Feature extensions came with 7.4: an older server knows none.
        if option3 & 0x10 and acked >= 0x74000000:
            tokens.append(b'\xAE\xFF')  # feature extensions asked for: none taken
        tokens.append(tok_envchange(4, b_varchar(str(size)), b_varchar('4096')))
        tokens.append(tok_done(0))
        self.reply(tokens)
        self.packet_size = size
        self.logged_in = True

    # -- requests

    def skip_headers(self, payload):
        if len(payload) >= 4:
            total = struct.unpack('<I', payload[:4])[0]
            if 4 <= total <= len(payload):
                return payload[total:]
        return payload

    def on_batch(self, payload, faults):
        text = self.skip_headers(payload).decode('utf-16-le', 'surrogatepass')
        fault = None
        if TABLE_MARK in text.lower() and self.logged_in:
            fault = self.shared.count_table_batch(faults)
        elif self.shared.is_silenced():
            fault = 'silent'
        self.shared.log(event='batch', conn=self.number, text=text,
                        **({'fault': fault} if fault else {}))
        if self.unanswered(fault):
            return
        if not self.logged_in:
            raise Dropped()
        self.reply(self.run_batch(text, faults))

    def on_rpc(self, payload, faults):
        """The system procedures FreeTDS runs statements through: sp_executesql,
        sp_prepexec, sp_prepare, sp_execute and sp_unprepare. Others: 2812."""
        body = self.skip_headers(payload)
        length = struct.unpack('<H', body[:2])[0]
        if length == 0xFFFF:
            proc_id = struct.unpack('<H', body[2:4])[0]
            name = PROC_IDS.get(proc_id, 'proc id %d' % proc_id)
            pos = 4
        else:
            name = body[2:2 + 2 * length].decode('utf-16-le', 'replace')
            pos = 2 + 2 * length
        pos += 2  # option flags
        try:
            params = parse_rpc_params(body, pos)
        except (IndexError, struct.error, ValueError) as e:
            params = None
            problem = str(e) or type(e).__name__
        key = name.lower().split('.')[-1]
        handle, text, definition, values = None, None, '', []
        if params is not None:
            plain = [v for _, v, _ in params]
            if key == 'sp_executesql' and plain:
                text = plain[0]
                definition = plain[1] if len(plain) > 1 else ''
                values = params[2:]
            elif key == 'sp_cursoropen' and len(plain) >= 2:
                text = plain[1]
            elif key in ('sp_prepexec', 'sp_prepare') and len(plain) >= 3:
                definition, text, values = plain[1], plain[2], params[3:]
                handle = self.next_handle
                self.next_handle += 1
                self.prepared[handle] = (definition or '', text)
            elif key == 'sp_execute' and plain:
                handle = plain[0]
                definition, text = self.prepared.get(handle, ('', None))
                values = params[1:]
            elif key == 'sp_unprepare' and plain:
                handle = plain[0]
        event = dict(event='rpc', conn=self.number, proc=name)
        if text is None and params:
            event['args'] = [v.hex() if isinstance(v, bytes) else v for _, v, _ in params]
        if text is not None:
            event['text'] = text
        if values:
            event['params'] = [v.hex() if isinstance(v, bytes) else v for _, v, _ in values]
        fault = None
        if text is not None and key != 'sp_prepare' and TABLE_MARK in text.lower():
            fault = self.shared.count_table_batch(faults)
        elif self.shared.is_silenced():
            fault = 'silent'
        if fault:
            event['fault'] = fault
        self.shared.log(**event)
        if self.unanswered(fault):
            return
        if params is None:
            self.reply([tok_message(True, 8009, 16, 'The incoming tabular data stream (TDS) '
                                    'remote procedure call (RPC) protocol stream is incorrect: '
                                    + problem), tok_done(DONE_ERROR)])
            return
        tokens = []
        if key == 'sp_unprepare':
            self.prepared.pop(handle, None)
            ok = True
        elif key == 'sp_prepare':
            # FreeTDS asks for no result description ahead; the text runs with sp_execute.
            ok = True
        elif key == 'sp_cursoropen' and text is not None and \
                any(st.keyword in ('SELECT', 'WITH') for st in split_statements(tokenize(text))):
            # Server cursors are not emulated: queries must be forward-only.
            tokens.append(tok_message(True, 16937, 16, 'A server cursor is not allowed on this '
                                      'test server; use a forward-only, read-only query.'))
            ok = False
        elif text is None:
            if key in ('sp_execute',):
                tokens.append(tok_message(True, 8179, 16, 'Could not find prepared statement '
                                          'with handle %s.' % handle))
            else:
                tokens.append(tok_message(True, 2812, 16, "Could not find stored procedure "
                                          "'%s'." % name))
            ok = False
        else:
            bound = bind_params(definition or '', values)
            run = self.run_batch(text, faults, bound, in_proc=True)
            ok = not (run and run[-1][1] & DONE_ERROR)
            tokens += run
            if key == 'sp_cursoropen':
                # A statement without rows runs as it is, and says so (QODBC sends
                # SET QUOTED_IDENTIFIER ON this way).
                tokens.append(tok_message(False, 16954, 10, 'Executing SQL directly; no cursor.'))
        tokens.append(b'\x79' + struct.pack('<i', 0 if ok else 1))
        if key in ('sp_prepexec', 'sp_prepare'):
            tokens.append(tok_returnvalue(0, '@handle', handle))
        if key == 'sp_cursoropen' and params:
            tokens.append(tok_returnvalue(0, '@cursor', 0))
            for ordinal, (pname, value, output) in enumerate(params):
                if output and ordinal > 0 and isinstance(value, int):
                    tokens.append(tok_returnvalue(ordinal, pname, -1 if ordinal == 4 else value))
        tokens.append(b'\xFE' + struct.pack('<HHQ', 0 if ok else DONE_ERROR, 0xE0, 0))
        self.reply(tokens)

    def on_transaction_manager(self, payload):
        body = self.skip_headers(payload)
        request = struct.unpack('<H', body[:2])[0]
        names = {5: 'begin', 7: 'commit', 8: 'rollback'}
        self.shared.log(event='transaction', conn=self.number,
                        request=names.get(request, request))
        tokens = []
        try:
            if request == 5:
                tokens += self.begin()
            elif request in (7, 8):
                # Name, then flags: bit 0 asks for a new transaction right after.
                name_len = body[2] if len(body) > 2 else 0
                flags = body[3 + 2 * name_len] if len(body) > 3 + 2 * name_len else 0
                # FreeTDS ends every switch back to autocommit with a rollback, in a
                # transaction or not; SQL Server takes that without complaint.
                if self.trancount:
                    tokens += self.commit(all_levels=True) if request == 7 else self.rollback()
                if flags & 1:
                    tokens += self.begin()
            else:
                raise SqlError(3906, 16, 'Transaction manager request %d is not supported '
                               'by the test server.' % request)
            tokens.append(tok_done(0))
        except SqlError as e:
            tokens += [e.token(), tok_done(DONE_ERROR)]
        except sqlite3.Error as e:
            tokens += [map_error(e, Statement([])).token(), tok_done(DONE_ERROR)]
        self.reply(tokens)

    # -- transactions (SQLite's own, counted as SQL Server nests them)

    def begin(self):
        self.trancount += 1
        if self.trancount > 1:
            return []
        self.db.execute('BEGIN')
        return [tok_envchange(8, b_varbyte(struct.pack('<Q', self.number)), b_varbyte(b''))]

    def commit(self, all_levels=False):
        if self.trancount == 0:
            raise SqlError(3902, 16, 'The COMMIT TRANSACTION request has no corresponding '
                           'BEGIN TRANSACTION.')
        self.trancount = 0 if all_levels else self.trancount - 1
        if self.trancount:
            return []
        self.db.execute('COMMIT')
        return [tok_envchange(9, b_varbyte(b''), b_varbyte(struct.pack('<Q', self.number)))]

    def rollback(self):
        if self.trancount == 0:
            raise SqlError(3903, 16, 'The ROLLBACK TRANSACTION request has no corresponding '
                           'BEGIN TRANSACTION.')
        self.trancount = 0
        self.db.execute('ROLLBACK')
        return [tok_envchange(10, b_varbyte(b''), b_varbyte(struct.pack('<Q', self.number)))]

    # -- batches

    def run_batch(self, text, faults, params=None, in_proc=False):
        tokens = self.run_statements(text, faults, params or {})
        if in_proc:
            # Inside a procedure call each statement ends with DONEINPROC.
            tokens = [b'\xFF' + struct.pack('<H', struct.unpack('<H', t[1:3])[0] | DONE_MORE)
                      + t[3:] if t[0] == 0xFD else t for t in tokens]
        return tokens

    def run_statements(self, text, faults, params):
        self.faults = faults
        stmts = split_statements(tokenize(text))
        refuse = faults.get('refuse_id')
        if refuse is not None and any(touches_archive(st, refuse, params) for st in stmts):
            return [tok_message(True, 50000, 16, 'Archive %s refused by the test server '
                                '(fault refuse_id).' % refuse), tok_done(DONE_ERROR)]
        if faults.get('deny_catalog') and 'information_schema' in text.lower():
            return [tok_message(True, 229, 14, "The SELECT permission was denied on the object "
                                "'COLUMNS', database 'mssqlsystemresource', schema "
                                "'INFORMATION_SCHEMA'."), tok_done(DONE_ERROR)]
        # SQL Server compiles the whole batch first: a syntax error runs nothing.
        for st in stmts:
            if st.keyword in ('SET', 'USE', 'BEGIN', 'COMMIT', 'ROLLBACK', 'EXEC', 'EXECUTE') \
                    or st.keyword.startswith('SP_'):
                continue
            try:
                self.db.execute('EXPLAIN ' + self.sqlite_text(st), params)
            except sqlite3.Error as e:
                err = map_error(e, st)
                if err.number in (102, 105):
                    return [err.token(), tok_done(DONE_ERROR)]
            except (ValueError, sqlite3.Warning):
                pass
        if not stmts:
            return [tok_done(0)]
        tokens = []
        for i, st in enumerate(stmts):
            more = DONE_MORE if i + 1 < len(stmts) else 0
            try:
                tokens += self.run_statement(st, more, params)
            except SqlError as e:
                if e.aborts_batch or not more:
                    tokens += [e.token(), tok_done(DONE_ERROR)]
                    break
                tokens += [e.token(), tok_done(DONE_ERROR | DONE_MORE)]
        return tokens

    def sqlite_text(self, st):
        """The statement as SQLite takes it: literals as a code page 1252
        database keeps them, a few @@ functions answered here."""
        out = []
        toks = list(st.toks)
        for i, (kind, raw) in enumerate(toks):
            if kind == 'ident' and raw.upper() == 'INFORMATION_SCHEMA' and \
                    toks[i + 1:i + 3] and toks[i + 1] == ('punct', '.') and \
                    len(toks) > i + 2 and toks[i + 2][1].upper() == 'COLUMNS':
                out.append('velmoor_information_schema_columns')
                toks[i + 1] = toks[i + 2] = ('skip', '')
                continue
            if kind == 'skip':
                continue
            if st.keyword == 'CREATE' and kind == 'ident' and raw.upper() == 'MAX' and \
                    out and out[-1] == '(':
                out.append('-1')  # SQLite's type names take a number only: -1 stands for MAX
                continue
            if kind == 'str':
                body, closed = literal_body(raw)
                out.append("'" + to_codepage(body) + ("'" if closed else ''))
            elif kind == 'nstr':
                out.append(raw[1:])
            elif kind == 'var' and raw.startswith('@@'):
                name = raw[2:].upper()
                value = {'VERSION': "'%s'" % VERSION_TEXT.replace("'", "''"),
                         'SPID': str(50 + self.number),
                         'TRANCOUNT': str(self.trancount),
                         'ROWCOUNT': str(self.rowcount),
                         'IDENTITY': 'last_insert_rowid()',
                         'SERVERNAME': "'%s'" % SERVER_NAME,
                         'LANGUAGE': "'us_english'"}.get(name)
                out.append(value if value is not None else raw)
            elif kind == 'ident' and raw.upper() == 'SCOPE_IDENTITY':
                out.append('last_insert_rowid')
            else:
                out.append(raw)
        return ''.join(out)

    def truncation_error(self):
        """A value longer than its column allows: SQL Server 2019 and later name the
        table, the column and the value cut to the column's length; older ones
        say only what happened."""
        table, column, value, length = self.columns.refused
        self.columns.refused = None
        terminated = tok_message(False, 3621, 0, 'The statement has been terminated.')
        if self.acked < 0x74000004:
            return SqlError(8152, 16, 'String or binary data would be truncated.', state=14,
                            after=[terminated])
        return SqlError(2628, 16, "String or binary data would be truncated in table "
                        "'%s.dbo.%s', column '%s'. Truncated value: '%s'."
                        % (DATABASE, table, column, value[:length]), state=1, after=[terminated])

    def trigger_error_token(self, number):
        return tok_message(True, 50000, 16, 'Archive %s: the trigger on tblArchivepathes '
                           'raised an error after the row was written.' % number)

    def trigger_results(self, st, params):
        """What a trigger on the table sends before the statement's own DONE, by
        the switches trigger_rowcount (it writes a row elsewhere), trigger_resultset
        (it selects a row), trigger_message (it prints) and trigger_error=ID (it
        raises an error of severity 16 without rolling back: the row stays)."""
        faults, tokens = self.faults, []
        if faults.get('trigger_rowcount'):
            tokens.append(tok_doneinproc(DONE_COUNT, CURCMD['INSERT'], 1))
        if faults.get('trigger_resultset'):
            tokens += result_tokens(self.db, [('TriggerNote',)], [('row written',)])
            tokens.append(tok_doneinproc(DONE_COUNT, CURCMD['SELECT'], 1))
        if faults.get('trigger_message'):
            tokens.append(tok_message(False, 0, 0, 'The trigger on tblArchivepathes has run.'))
            tokens.append(tok_doneinproc())
        error_id = faults.get('trigger_error')
        if error_id is not None and touches_archive(st, error_id, params):
            tokens.append(self.trigger_error_token(error_id))
            tokens.append(tok_doneinproc(DONE_ERROR))
        return tokens

    def run_statement(self, st, more, params):
        kw = st.keyword
        if kw == 'SET':
            words = [w.upper() for _, w in st.words]
            for flag in ('IMPLICIT_TRANSACTIONS', 'NOCOUNT'):
                if flag in words:
                    i = words.index(flag)
                    on = i + 1 < len(words) and words[i + 1] == 'ON'
                    setattr(self, 'implicit' if flag == 'IMPLICIT_TRANSACTIONS' else 'nocount', on)
            return [tok_done(more)]
        if kw == 'USE':
            name = ident_name(st.words[1][1]) if len(st.words) > 1 else ''
            if name.upper() != DATABASE.upper():
                raise SqlError(911, 16, "Database '%s' does not exist. Make sure that the name "
                               "is entered correctly." % name, aborts=True)
            return [tok_envchange(1, b_varchar(DATABASE), b_varchar(DATABASE)),
                    tok_message(False, 5701, 0, "Changed database context to '%s'." % DATABASE),
                    tok_done(more)]
        if kw in ('EXEC', 'EXECUTE') or kw.startswith('SP_'):
            call = st.words[1:] if kw in ('EXEC', 'EXECUTE') else st.words
            name = ident_name(call[0][1]) if call else ''
            if name.lower().startswith('sp_datatype_info'):
                # SQLGetTypeInfo: QODBC asks for the timestamp type to learn its precision.
                wanted = next((int(r) for k, r in call[1:] if k == 'num'), 0)
                rows = [t for t in TYPE_INFO if wanted in (0, t[1]) or
                        (wanted, t[1]) in ((93, 11), (11, 93))]
                names = [(n,) for n in TYPE_INFO_COLUMNS]
                return result_tokens(self.db, names, rows) + [
                    tok_done(more | DONE_COUNT, CURCMD['SELECT'], len(rows))]
            raise SqlError(2812, 16, "Could not find stored procedure '%s'." % name)
        try:
            if kw == 'BEGIN' and st.word(1) in ('', 'TRAN', 'TRANSACTION', ';', 'DEFERRED',
                                                'IMMEDIATE', 'EXCLUSIVE'):
                return self.begin() + [tok_done(more)]
            if kw in ('COMMIT', 'END') and st.word(1) in ('', 'TRAN', 'TRANSACTION', 'WORK', ';'):
                return self.commit() + [tok_done(more)]
            if kw == 'ROLLBACK' and st.word(1) in ('', 'TRAN', 'TRANSACTION', 'WORK', ';'):
                return self.rollback() + [tok_done(more)]
            tokens = []
            words = [w.upper() for _, w in st.words]
            if self.implicit and self.trancount == 0 and (
                    kw in ('INSERT', 'UPDATE', 'DELETE', 'CREATE', 'DROP', 'ALTER', 'REPLACE')
                    or kw in ('SELECT', 'WITH') and 'FROM' in words):
                tokens += self.begin()
            cur = self.db.cursor()
            writes_table = kw in ('INSERT', 'UPDATE') and TABLE_MARK in \
                ''.join(r for _, r in st.toks).lower()
            rollback_id = self.faults.get('trigger_error_rollback')
            rolls_back = writes_table and rollback_id is not None and \
                touches_archive(st, rollback_id, params)
            if rolls_back and not self.trancount:
                self.db.execute('SAVEPOINT velmoor_trigger')
            try:
                cur.execute(self.sqlite_text(st), params)
            except BaseException:
                if rolls_back and not self.trancount:
                    self.db.execute('ROLLBACK TO velmoor_trigger')
                    self.db.execute('RELEASE velmoor_trigger')
                raise
            if kw == 'CREATE' and st.word(1) == 'TABLE':
                named = [ident_name(r) for k, r in st.words[2:5] if k in ('ident', 'qident')
                         and r.upper() not in ('IF', 'NOT', 'EXISTS')]
                if named:
                    column_types.install(self.db, named[0])
            if rolls_back:
                # The trigger raised its error and rolled the transaction back.
                if self.trancount:
                    self.rollback()
                else:
                    self.db.execute('ROLLBACK TO velmoor_trigger')
                    self.db.execute('RELEASE velmoor_trigger')
                raise SqlError(3609, 16, 'The transaction ended in the trigger. The batch has '
                               'been aborted.', aborts=True,
                               before=[self.trigger_error_token(rollback_id)])
            if cur.description:
                rows = cur.fetchall()
                self.rowcount = len(rows)
                tokens += result_tokens(self.db, cur.description, rows)
                tokens.append(tok_done(more | DONE_COUNT, CURCMD['SELECT'], len(rows)))
                return tokens
            command = next((w for w in words if w in ('INSERT', 'UPDATE', 'DELETE')), None)
            if kw in ('INSERT', 'UPDATE', 'DELETE', 'REPLACE', 'WITH') and command:
                # changes() rather than rowcount: Python counts nothing for WITH ... INSERT.
                self.rowcount = self.db.execute('SELECT changes()').fetchone()[0]
                status = more if self.nocount else more | DONE_COUNT
                if writes_table:
                    tokens += self.trigger_results(st, params)
                tokens.append(tok_done(status, CURCMD[command], self.rowcount))
            else:
                self.rowcount = 0
                tokens.append(tok_done(more))
            return tokens
        except sqlite3.Error as e:
            if str(e) == column_types.TRUNCATION and self.columns and self.columns.refused:
                raise self.truncation_error()
            raise map_error(e, st)
        except (ValueError, sqlite3.Warning) as e:
            raise SqlError(137 if 'binding' in str(e) else 102, 15, str(e), aborts=True)


# ---------------------------------------------------------------- results and errors

class SqlError(Exception):
    """An error message, with the messages the server sends before and after it."""

    def __init__(self, number, cls, text, aborts=False, state=1, before=(), after=()):
        super().__init__(text)
        self.number, self.cls, self.text, self.aborts_batch, self.state = \
            number, cls, text, aborts, state
        self.before, self.after = list(before), list(after)

    def token(self):
        return b''.join(self.before + [tok_message(True, self.number, self.cls, self.text,
                                                   self.state)] + self.after)


def primary_key_columns(db, table):
    try:
        return [r[1].lower() for r in db.execute('PRAGMA table_info(%s)' % quote_ident(table))
                if r[5]]
    except sqlite3.Error:
        return []


def quote_ident(name):
    return '"' + name.replace('"', '""') + '"'


def map_error(e, st):
    """SQLite's complaint as SQL Server would word and number it."""
    msg = str(e)
    name = getattr(e, 'sqlite_errorname', '')
    if name == 'SQLITE_CONSTRAINT_TRIGGER':
        return SqlError(50000, 16, msg)
    m = re.match(r'UNIQUE constraint failed: (\w+)\.(\w+)', msg)
    if m:
        table, column = m.group(1), m.group(2)
        kind = 'PRIMARY KEY' if name == 'SQLITE_CONSTRAINT_PRIMARYKEY' else 'UNIQUE KEY'
        text = ("Violation of %s constraint '%s_%s'. Cannot insert duplicate key in object "
                "'dbo.%s'." % (kind, 'PK' if kind == 'PRIMARY KEY' else 'UQ', table, table))
        if column.lower() == 'archiveid':
            ids = insert_archive_ids(st)
            if len(ids) == 1:
                text += ' The duplicate key value is (%s).' % ids[0]
        return SqlError(2627, 14, text)
    m = re.match(r'NOT NULL constraint failed: (\w+)\.(\w+)', msg)
    if m:
        return SqlError(515, 16, "Cannot insert the value NULL into column '%s', table "
                        "'%s.dbo.%s'; column does not allow nulls. %s fails."
                        % (m.group(2), DATABASE, m.group(1), st.keyword or 'INSERT'), state=2)
    if name.startswith('SQLITE_CONSTRAINT'):
        return SqlError(547, 16, 'The statement conflicted with a constraint: %s' % msg)
    m = re.match(r'no such table: (?:main\.)?(.+)', msg)
    if m:
        return SqlError(208, 16, "Invalid object name '%s'." % m.group(1), aborts=True)
    m = re.match(r'no such column: (.+)', msg)
    if m:
        return SqlError(207, 16, "Invalid column name '%s'." % m.group(1).split('.')[-1],
                        aborts=True)
    m = re.match(r'near "(.*)": syntax error', msg, re.S)
    if m:
        return SqlError(102, 15, "Incorrect syntax near '%s'." % m.group(1), aborts=True)
    m = re.match(r'unrecognized token: "\'(.*)"', msg, re.S)
    if m:
        return SqlError(105, 15, "Unclosed quotation mark after the character string '%s'."
                        % m.group(1), aborts=True)
    if 'incomplete input' in msg or 'syntax error' in msg or 'unrecognized token' in msg:
        last = next((r for k, r in reversed(st.words) if r != ';'), '')
        return SqlError(102, 15, "Incorrect syntax near '%s'." % last, aborts=True)
    m = re.match(r'(?:table|index|trigger|view) (\S+) already exists', msg)
    if m:
        return SqlError(2714, 16, "There is already an object named '%s' in the database."
                        % m.group(1))
    if 'database is locked' in msg or 'database table is locked' in msg:
        return SqlError(1222, 16, 'Lock request time out period exceeded.')
    if 'no transaction is active' in msg:
        return SqlError(3902, 16, 'The COMMIT TRANSACTION request has no corresponding '
                        'BEGIN TRANSACTION.')
    return SqlError(50001, 16, 'SQLite: ' + msg, aborts=True)


EXPRESSION_CHARS = set("()'+-*/|<>=,%")
AGGREGATE = re.compile(r'^\s*(\w+)\s*\(\s*(?:DISTINCT\s+)?([\w.\[\]"]+|\*)\s*\)\s*$', re.I)


def declared_types(db):
    """Column name -> declared type over all tables; a name the tables
    disagree on is left out."""
    types = {}
    try:
        tables = [r[0] for r in db.execute("SELECT name FROM sqlite_master WHERE type='table'")]
        for t in tables:
            for r in db.execute('PRAGMA table_info(%s)' % quote_ident(t)):
                key, decl = r[1].lower(), (r[2] or '').upper()
                types[key] = decl if types.get(key, decl) == decl else None
    except sqlite3.Error:
        pass
    return types


def kind_of_declared(decl):
    if decl is None:
        return 'text'
    if 'INT' in decl:
        return 'int4'
    if any(x in decl for x in ('REAL', 'FLOA', 'DOUB')):
        return 'float'
    return 'text'


def column_kind(db, name, values, schema):
    present = [v for v in values if v is not None]
    if not present:
        # No value to go by: the declared type, or what an aggregate returns.
        if schema[0] is None:
            schema[0] = declared_types(db)
        m = AGGREGATE.match(name)
        if m:
            func, arg = m.group(1).upper(), ident_name(m.group(2).split('.')[-1]).lower()
            if func in ('COUNT', 'COUNT_BIG'):
                return 'int4'
            if func == 'AVG':
                return 'float'
            if func in ('MAX', 'MIN', 'SUM', 'TOTAL'):
                return kind_of_declared(schema[0].get(arg))
            return 'text'
        return kind_of_declared(schema[0].get(name.lower())) if name.lower() in schema[0] \
            else 'text'
    if all(isinstance(v, int) for v in present):
        return 'int4' if all(-2 ** 31 <= v < 2 ** 31 for v in present) else 'int8'
    if all(isinstance(v, (int, float)) for v in present):
        return 'float'
    if all(isinstance(v, bytes) for v in present):
        return 'binmax' if any(len(v) > 8000 for v in present) else 'binary'
    as_text = [v if isinstance(v, str) else str(v) for v in present]
    return 'textmax' if any(len(u16(v)) > 8000 for v in as_text) else 'text'


def plp(data):
    out = struct.pack('<Q', len(data))
    if data:
        out += struct.pack('<I', len(data)) + data
    return out + struct.pack('<I', 0)


def result_tokens(db, description, rows):
    schema = [None]
    kinds, meta = [], bytearray(b'\x81' + struct.pack('<H', len(description)))
    for i, d in enumerate(description):
        name = d[0] or ''
        kind = column_kind(db, name, [r[i] for r in rows], schema)
        kinds.append(kind)
        meta += struct.pack('<IH', 0, 0x0001)  # user type, nullable
        meta += {'int4': b'\x26\x04', 'int8': b'\x26\x08', 'float': b'\x6D\x08',
                 'text': b'\xE7' + struct.pack('<H', 8000) + COLLATION,
                 'textmax': b'\xE7\xFF\xFF' + COLLATION,
                 'binary': b'\xA5' + struct.pack('<H', 8000),
                 'binmax': b'\xA5\xFF\xFF'}[kind]
        # An expression without alias has no name in SQL Server.
        if any(c in EXPRESSION_CHARS for c in name) or name[:1].isdigit():
            name = ''
        meta += b_varchar(name)
    tokens = [bytes(meta)]
    for row in rows:
        out = bytearray(b'\xD1')
        for kind, v in zip(kinds, row):
            if kind in ('int4', 'int8', 'float'):
                if v is None:
                    out += b'\x00'
                elif kind == 'float':
                    out += b'\x08' + struct.pack('<d', float(v))
                else:
                    out += b'\x04' + struct.pack('<i', v) if kind == 'int4' \
                        else b'\x08' + struct.pack('<q', v)
            elif kind in ('text', 'binary'):
                if v is None:
                    out += b'\xFF\xFF'
                else:
                    data = v if kind == 'binary' else u16(v if isinstance(v, str) else str(v))
                    out += struct.pack('<H', len(data)) + data
            else:
                if v is None:
                    out += b'\xFF' * 8
                else:
                    out += plp(v if kind == 'binmax' else u16(v if isinstance(v, str) else str(v)))
        tokens.append(bytes(out))
    return tokens


# ---------------------------------------------------------------- server

class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def write_atomic(path, text):
    tmp = path + '.tmp'
    with open(tmp, 'w') as f:
        f.write(text)
    os.replace(tmp, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--dir', required=True)
    parser.add_argument('--login', required=True, help='user,password,database')
    args = parser.parse_args()
    global USER, PASSWORD, DATABASE
    USER, PASSWORD, DATABASE = args.login.split(',', 2)
    folder = os.path.abspath(args.dir)
    os.makedirs(folder, exist_ok=True)
    db = sqlite3.connect(os.path.join(folder, 'data.sqlite'))
    db.execute('PRAGMA journal_mode=WAL')  # readers and one writer side by side
    db.close()
    server = Server(('127.0.0.1', 0), Connection)
    server.shared = Shared(folder)
    write_atomic(os.path.join(folder, 'pid'), '%d\n' % os.getpid())
    write_atomic(os.path.join(folder, 'port'), '%d\n' % server.server_address[1])
    server.shared.log(event='listening', port=server.server_address[1], pid=os.getpid())
    server.serve_forever()


if __name__ == '__main__':
    main()
