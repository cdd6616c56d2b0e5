/*
 * Wraps a jsoncpp reader so that each structured error it records is also logged, together with
 * the document text from that error's detail location onward. Both parse overloads keep a copy of
 * the document in m_document before parsing. The pushError overloads log only the errors added
 * after a count taken just before the call. The detail location is recovered by finding each
 * error's message in the reader's formatted report and turning the "See Line L, Column C" text
 * after it into an offset into the kept copy.
 */
#include "CJsonReader.h"

#include <QString>

#include <cstdio>

#include "CZazizIva.h"

namespace {

void logLine(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

// The offset of "Line L, Column C" in the document, counting lines the way the reader does
// ("\r\n", "\r" and "\n" each end a line); npos when the text is not such a location.
std::size_t offsetOf(const std::string& document, const std::string& location) {
    int line = 0, column = 0;
    if (std::sscanf(location.c_str(), "Line %d, Column %d", &line, &column) != 2)
        return std::string::npos;
    std::size_t at = 0;
    for (int current = 1; current < line && at < document.size(); ++at) {
        const char c = document[at];
        if (c == '\r') {
            if (at + 1 < document.size() && document[at + 1] == '\n') ++at;
            ++current;
        } else if (c == '\n') {
            ++current;
        }
    }
    // A column of 0 or less counts as column 1. An offset equal to the size is kept; it points at
    // the string's end and gives an empty extra text.
    const std::size_t offset = at + std::size_t(column > 0 ? column - 1 : 0);
    return offset <= document.size() ? offset : std::string::npos;
}

}  // namespace

void CJsonReader::LogError(const std::string& message, const char* extra) {
    logLine(QStringLiteral("JSON ERROR BEGIN-----------------------"));
    logLine(QStringLiteral("message:") + QString::fromStdString(message));
    logLine(QStringLiteral("extra:") + QString::fromUtf8(extra ? extra : ""));
    logLine(QStringLiteral("JSON ERROR END-----------------------"));
}

bool CJsonReader::parse(const std::string& document, Json::Value& root, bool collectComments) {
    // The copy must be in place before logNewErrors, which turns detail locations into pointers
    // into it; passing 0 logs every error the reader then holds.
    m_document = document;
    const bool ok = m_reader.parse(m_document, root, collectComments);
    logNewErrors(0);
    return ok;
}

bool CJsonReader::parse(const char* begin, const char* end, Json::Value& root,
                        bool collectComments) {
    // Null or reversed pointers are parsed as an empty document instead of being read through.
    if (!begin || !end || end < begin) return parse(std::string(), root, collectComments);
    return parse(std::string(begin, end), root, collectComments);
}

bool CJsonReader::pushError(const Json::Value& value, const std::string& message) {
    // The count is taken before the call, so only the error this call adds is logged.
    const std::size_t before = m_reader.getStructuredErrors().size();
    const bool added = m_reader.pushError(value, message);
    if (added) logNewErrors(before);
    return added;
}

bool CJsonReader::pushError(const Json::Value& value, const std::string& message,
                            const Json::Value& extra) {
    const std::size_t before = m_reader.getStructuredErrors().size();
    const bool added = m_reader.pushError(value, message, extra);
    if (added) logNewErrors(before);
    return added;
}

void CJsonReader::logNewErrors(std::size_t alreadyLogged) {
    const std::vector<Json::Reader::StructuredError> errors = m_reader.getStructuredErrors();
    // Returns before building the formatted report when nothing new was added.
    if (errors.size() <= alreadyLogged) return;
    // The reader keeps an error's detail location to itself; its formatted report names it
    // as "See Line L, Column C for detail." right after the error's message.
    const std::string report = m_reader.getFormattedErrorMessages();
    // The search resumes after the last matched entry, so two errors with the same message each
    // match their own entry in order.
    std::size_t scan = 0;
    for (std::size_t i = 0; i < errors.size(); ++i) {
        const std::string entry = "  " + errors[i].message + "\n";
        const std::size_t at = report.find(entry, scan);
        std::size_t extraOffset = std::string::npos;
        if (at != std::string::npos) {
            scan = at + entry.size();
            static const std::string kSee = "See ";
            // An error has a detail location only when "See " follows its entry directly.
            if (report.compare(scan, kSee.size(), kSee) == 0) {
                const std::size_t endOfLine = report.find('\n', scan);
                extraOffset = offsetOf(
                    m_document, report.substr(scan + kSee.size(), endOfLine - scan - kSee.size()));
            }
        }
        // Errors that were already logged are still walked above so the scan moves past their
        // entries; a repeated message later on then matches its own entry.
        if (i < alreadyLogged) continue;
        if (extraOffset != std::string::npos)
            LogError(errors[i].message, m_document.c_str() + extraOffset);
        else
            LogError(errors[i].message, nullptr);
    }
}
