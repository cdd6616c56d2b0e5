/*
 * Reads rows from a prepared statement held in a State that every copy of a query shares. When the
 * last copy goes, the State's destructor releases the statement in one of three ways: it hands it
 * to the cache, finalizes it, or only resets it when a CppSQLite3Statement owns it. Field readers
 * go through hasRow and fieldDataType. A default query, a query at eof or a column out of range
 * therefore reads as SQLITE_NULL and returns the caller's default. Each step goes through
 * CppSQLite3Step, which cleans the vector registers first.
 */
#include "CppSQLite3Query.h"

#include "CppSQLite3Exception.h"
#include "CppSQLite3QueryState.h"

void CppSQLite3CleanVectorState() {
#if defined(__x86_64__) || defined(__i386__)
    // vzeroupper only where the processor and the system keep AVX state. It keeps the low
    // halves, all that code built for plain x86-64 (this file among it) ever holds.
    static const bool avx = [] {
        // The CPU check runs once, through the function-local static; without AVX, vzeroupper
        // would be an illegal instruction.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    if (avx) __asm__ volatile("vzeroupper" ::: "memory");
#endif
}

int CppSQLite3Step(sqlite3_stmt* stmt) {
    CppSQLite3CleanVectorState();
    return sqlite3_step(stmt);
}

CppSQLite3Query::CppSQLite3Query() = default;
CppSQLite3Query::~CppSQLite3Query() = default;
CppSQLite3Query::CppSQLite3Query(const CppSQLite3Query&) = default;
CppSQLite3Query& CppSQLite3Query::operator=(const CppSQLite3Query&) = default;
CppSQLite3Query::CppSQLite3Query(std::shared_ptr<State> state) : m_state(std::move(state)) {}

// True for a default query, after finalize or a failed step, and once stepping reached
// SQLITE_DONE.
bool CppSQLite3Query::eof() const { return !m_state || !m_state->stmt || m_state->eof; }

void CppSQLite3Query::nextRow() {
    if (eof()) return;
    const int rc = CppSQLite3Step(m_state->stmt);
    if (rc == SQLITE_ROW) return;
    // Past the last row the statement stays held until finalize or the last copy's destructor; an
    // error releases it at once, after its message is read.
    m_state->eof = true;
    if (rc != SQLITE_DONE) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(m_state->db));
        m_state->release();
        throw CppSQLite3Exception(rc, msg);
    }
}

bool CppSQLite3Query::isNull() const { return eof(); }

void CppSQLite3Query::finalize() {
    if (m_state) m_state->release();
}

int CppSQLite3Query::numFields() const {
    return (m_state && m_state->stmt) ? sqlite3_column_count(m_state->stmt) : 0;
}

// Linear and case-insensitive; with duplicate column names the first wins, and -1 reaches the
// getters as an out-of-range column, giving the default.
int CppSQLite3Query::fieldIndex(const QString& name) const {
    const int n = numFields();
    for (int i = 0; i < n; ++i) {
        if (name.compare(fieldName(i), Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QString CppSQLite3Query::fieldName(int col) const {
    // Names stay readable at eof, since numFields needs only the statement.
    if (col < 0 || col >= numFields()) return {};
    return QString::fromUtf8(sqlite3_column_name(m_state->stmt, col));
}

bool CppSQLite3Query::hasRow(int col) const {
    // Needs a current row, so after the last row every field reads as NULL.
    return !eof() && col >= 0 && col < sqlite3_column_count(m_state->stmt);
}

int CppSQLite3Query::fieldDataType(int col) const {
    return hasRow(col) ? sqlite3_column_type(m_state->stmt, col) : SQLITE_NULL;
}

bool CppSQLite3Query::fieldIsNull(int col) const { return fieldDataType(col) == SQLITE_NULL; }
bool CppSQLite3Query::fieldIsNull(const QString& name) const {
    return fieldIsNull(fieldIndex(name));
}

QString CppSQLite3Query::fieldValue(int col) const { return getStringField(col); }
QString CppSQLite3Query::fieldValue(const QString& name) const { return getStringField(name); }

QByteArrayView CppSQLite3Query::fieldUtf8(int col) const {
    const int type = fieldDataType(col);
    if (type == SQLITE_NULL) return {};
    // A blob's bytes as they are: read as text, SQLite would turn the value into a text for
    // every later look at its type.
    if (type == SQLITE_BLOB) {
        const void* blob = sqlite3_column_blob(m_state->stmt, col);
        return QByteArrayView(static_cast<const char*>(blob),
                              sqlite3_column_bytes(m_state->stmt, col));
    }
    // Text first, then its byte count: SQLite reports the size of the most recent conversion, so
    // this order measures the UTF-8 just fetched.
    const auto* text = sqlite3_column_text(m_state->stmt, col);
    const int bytes = sqlite3_column_bytes(m_state->stmt, col);
    return QByteArrayView(reinterpret_cast<const char*>(text), bytes);
}

QString CppSQLite3Query::getStringField(int col, const QString& def) const {
    // A NULL field, eof or unknown column returns def, e.g. getStringField("nope", "x") gives "x";
    // the text is then read as in fieldUtf8.
    if (fieldIsNull(col)) return def;
    const auto* text = sqlite3_column_text(m_state->stmt, col);
    const int bytes = sqlite3_column_bytes(m_state->stmt, col);
    return QString::fromUtf8(reinterpret_cast<const char*>(text), bytes);
}
QString CppSQLite3Query::getStringField(const QString& name, const QString& def) const {
    return getStringField(fieldIndex(name), def);
}

int CppSQLite3Query::getIntField(int col, int def) const {
    if (fieldIsNull(col)) return def;
    // sqlite3_column_int converts text and reals itself and keeps only the low 32 bits of a wider
    // integer.
    return sqlite3_column_int(m_state->stmt, col);
}
int CppSQLite3Query::getIntField(const QString& name, int def) const {
    return getIntField(fieldIndex(name), def);
}

qint64 CppSQLite3Query::getInt64Field(int col, qint64 def) const {
    if (fieldIsNull(col)) return def;
    return sqlite3_column_int64(m_state->stmt, col);
}
qint64 CppSQLite3Query::getInt64Field(const QString& name, qint64 def) const {
    return getInt64Field(fieldIndex(name), def);
}

double CppSQLite3Query::getFloatField(int col, double def) const {
    if (fieldIsNull(col)) return def;
    return sqlite3_column_double(m_state->stmt, col);
}
double CppSQLite3Query::getFloatField(const QString& name, double def) const {
    return getFloatField(fieldIndex(name), def);
}
