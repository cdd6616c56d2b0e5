#pragma once

#include <json/reader.h>
#include <json/value.h>

#include <string>
#include <vector>

// jsoncpp's reader with every recorded parse error also written to the program log, as a
// group of four lines ("JSON ERROR BEGIN---...", "message:<message>", "extra:<text from
// the error's detail location on>", "JSON ERROR END---..."). The parse still fails exactly as
// the library's reader does and the errors read back as usual. Use it wherever JSON text is
// read, instead of Json::Reader.
class CJsonReader {
public:
    bool parse(const std::string& document, Json::Value& root, bool collectComments = true);
    bool parse(const char* begin, const char* end, Json::Value& root, bool collectComments = true);

    std::string getFormattedErrorMessages() const { return m_reader.getFormattedErrorMessages(); }
    std::vector<Json::Reader::StructuredError> getStructuredErrors() const {
        return m_reader.getStructuredErrors();
    }
    bool good() const { return m_reader.good(); }
    // Adds an error of the caller's own about a value of the parsed document; false when the
    // value does not belong to it.
    bool pushError(const Json::Value& value, const std::string& message);
    bool pushError(const Json::Value& value, const std::string& message, const Json::Value& extra);

    // Writes one error as its four log lines; extra may be null.
    static void LogError(const std::string& message, const char* extra);

private:
    // Logs the errors recorded since the count given, with their detail texts.
    void logNewErrors(std::size_t alreadyLogged);

    Json::Reader m_reader;
    std::string m_document;
};
