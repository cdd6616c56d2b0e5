// Fuzz target for the XML document: parsing, navigation, reading, editing, files and the
// free encoding functions. After every step the element table must still agree with the text.
//
// Input layout: byte 0 chooses how the document is made (bit 0: the bytes are UTF-16 units,
// else UTF-8; bit 1: loaded through a file; bit 2: LoadFromText instead of LoadFromString);
// bytes 1-2 give the length of the document part; the rest is a script of operations.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "CXmlDoc.h"

namespace {

class Script {
public:
    // Reads the operation part of the input in order. Past the end Byte returns 0, so an operation
    // whose arguments run out still gets defined values.
    Script(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    bool More() const { return m_i < m_n; }
    uint8_t Byte() { return m_i < m_n ? m_p[m_i++] : 0; }
    // Two bytes form a value from 0 to 65535; subtracting 8 gives -8..65527.
    int Int() {
        const int v = int(Byte()) | (int(Byte()) << 8);
        return v - 8;  // a few negative values too
    }
    // A name or text: one of a few that matter, or a run of the input.
    QString Text() {
        // A byte below 200 picks a word by b mod 24, so 30 gives the empty string. A byte of 200
        // or more makes the next byte mod 24 a length, capped at what is left, and returns that
        // run of the input decoded as UTF-8.
        static const char* const kWords[] = {
            "a",       "b",   "r",    "ver",        "item",    "x y",  "",        "a/b",
            "item[2]", "/x",  "@",    "t&amp;u",    "]]>",     "<b/>", "<c><d/>", "-->",
            "?>",      "n=1", "中文", "&#x10FFFF;", "a b='c'", "<!--", "\r\n",    "\"'",
        };
        const uint8_t b = Byte();
        if (b < 200) return QString::fromUtf8(kWords[b % (sizeof(kWords) / sizeof(*kWords))]);
        // m_i never exceeds m_n: Byte only advances while m_i < m_n, and len is at most m_n - m_i,
        // so this subtraction cannot wrap.
        const size_t len = std::min<size_t>(Byte() % 24, m_n - m_i);
        const QString s =
            QString::fromUtf8(reinterpret_cast<const char*>(m_p + m_i), qsizetype(len));
        m_i += len;
        return s;
    }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_i = 0;
};

// With TQB_FUZZ_TRACE set, every operation and the text after it are printed (for replaying
// a crash file).
const bool kTrace = std::getenv("TQB_FUZZ_TRACE") != nullptr;

// Printable UTF-8 of a text, NUL characters shown as "\0".
QByteArray Shown(const QString& text) {
    // QString can hold NUL characters, which would cut the UTF-8 string short when printed with
    // %s.
    QString s = text;
    s.replace(QChar(0), QStringLiteral("\\0"));
    return s.toUtf8();
}

// Aborting makes the fuzzer save the input as a crash. The message gives the step, the problem
// found and the whole document text.
void Check(const CXmlDoc& doc, const char* what) {
    QString problem;
    if (!doc.VerifyRecords(&problem)) {
        std::fprintf(stderr, "XML document check failed: %s: %s\ntext: %s\n", what,
                     problem.toUtf8().constData(), Shown(doc.GetDocument()).constData());
        std::abort();
    }
}

// Files go to memory where it can be had: a save syncs its file to disk.
QString TempPath(const char* suffix) {
    // Chosen once per process.
    static const QString dir =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    // The process id in the name keeps parallel fuzzing processes off each other's files.
    return dir +
           QStringLiteral("/fuzz_xmldoc_%1_%2").arg(::getpid()).arg(QString::fromLatin1(suffix));
}

// Results are thrown away; each call only has to survive raw bytes and decoded text.
// DecodeUtf8Text also runs with no output buffer.
void RunFreeFunctions(const QByteArray& bytes, const QString& text) {
    int count = 0;
    bool cut = false;
    IsValidUtf8(bytes.constData(), int(bytes.size()), &count, &cut);
    char16_t units[64];
    DecodeUtf8Text(units, 64, bytes.constData(), int(bytes.size()));
    DecodeUtf8Text(nullptr, 0, bytes.constData(), int(bytes.size()));
    char out[64];
    EncodeUtf8Text(reinterpret_cast<const char16_t*>(text.utf16()), out, sizeof out);
    FindDeclaredEncoding(text);
    DecodeText(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()));
    EncodeText(text, XMLEDIT_KEEP_REFS | XMLEDIT_QUOTES);
    // A short non-empty text is used as the target encoding name. The count from the call without
    // a destination, times 4 plus 4, sizes the buffer for the second call.
    if (!text.isEmpty() && text.size() < 64) {
        CXmlTextConverter req;
        req.strFromEncoding = QStringLiteral("UTF-16");
        req.strToEncoding = text;
        req.pFrom = text.utf16();
        req.nFromLength = int(text.size());
        QByteArray dest(ConvertText(req, nullptr) * 4 + 4, '\0');
        ConvertText(req, dest.data());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Static, so one application object serves every input.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Needs the mode byte and the two length bytes.
    if (size < 3) return 0;
    const uint8_t mode = data[0];
    // Bytes 1 and 2 give the length with byte 1 low, capped at what follows. Example: 0x10, 0x01
    // gives 272.
    const size_t docLen = std::min<size_t>(size - 3, size_t(data[1]) | (size_t(data[2]) << 8));
    const QByteArray bytes(reinterpret_cast<const char*>(data + 3), qsizetype(docLen));
    QString text =
        (mode & 1) ? QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2)
                   : QString::fromUtf8(bytes);
    RunFreeFunctions(bytes, text);

    CXmlDoc doc;
    // The file path writes the raw bytes, so text is not used here. The saved file is loaded into
    // a second document and checked too.
    if (mode & 2) {
        const QString in = TempPath("in");
        QFile f(in);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(bytes);
            f.close();
        }
        doc.LoadFile(in);
        doc.DescribeResults();
        doc.SaveFile(TempPath("out"));
        CXmlDoc back;
        back.LoadFile(TempPath("out"));
        Check(back, "records after a file round trip");
    } else if (mode & 4) {
        doc.LoadFromText(text);
    } else {
        doc.LoadFromString(text);
    }
    Check(doc, "records after load");
    doc.DescribeResults();

    Script script(data + 3 + docLen, size - 3 - docLen);
    int steps = 0;
    // The post-increment lets at most 200 operations run per input.
    while (script.More() && steps++ < 200) {
        const uint8_t op = script.Byte();
        // Example: op 40 picks case 6.
        switch (op % 34) {
            case 0:
                doc.Rewind();
                break;
            case 1:
                doc.SeekElement(script.Text());
                break;
            case 2:
                doc.FindNextElement(script.Text());
                break;
            case 3:
                doc.EnterElement();
                break;
            case 4:
                doc.LeaveElement();
                break;
            case 5:
                doc.MoveToNextNode(script.Byte());
                break;
            case 6:
                doc.GetNodeText(script.Int());
                break;
            case 7:
                doc.GetElementText();
                break;
            case 8:
                doc.GetAttribute(script.Text());
                break;
            case 9:
                doc.GetAttributeAt(script.Int(), script.Text());
                break;
            case 10:
                doc.SetPosition(script.Int(), script.Int(), script.Int());
                break;
            case 11: {
                // Reading both texts into locals fixes the order in which they are taken from the
                // script.
                const QString name = script.Text(), value = script.Text();
                doc.InsertElement(name, value, uint32_t(script.Int()));
                break;
            }
            case 12: {
                const QString name = script.Text(), value = script.Text();
                doc.SetAttribute(name, value, script.Byte());
                break;
            }
            case 13: {
                const int pos = script.Int();
                doc.SetAttributeAt(pos, script.Text(), script.Text(), script.Byte());
                break;
            }
            case 14: {
                const int pos = script.Int();
                doc.SetTextAt(pos, script.Text(), script.Byte());
                break;
            }
            case 15: {
                // A single bit from 1 to 256.
                const int type = 1 << (script.Byte() % 9);
                doc.CreateNode(type, script.Text(), uint32_t(script.Int()));
                break;
            }
            case 16:
                doc.DeleteNode();
                break;
            case 17:
                doc.DeleteElement();
                break;
            case 18:
                doc.DeleteChildElement();
                break;
            case 19:
                doc.SetInnerMarkup(script.Text());
                break;
            case 20: {
                const QString markup = script.Text();
                doc.InsertMarkup(markup, uint32_t(script.Int()));
                break;
            }
            case 21:
                doc.SetMark(script.Text(), script.Byte() % 8);
                break;
            case 22:
                doc.GoToMark(script.Text(), script.Byte() % 8);
                break;
            case 23:
                doc.SetMarkMapBuckets(script.Byte(), script.Byte() % 8);
                break;
            case 24:
                doc.BuildElementPath(script.Int());
                break;
            case 25:
                doc.GetInnerMarkup(script.Int());
                break;
            case 26:
                doc.GetOuterMarkup(script.Int());
                break;
            case 27:
                doc.GetNodeName();
                break;
            case 28:
                doc.GetAttributeNameByIndex(script.Byte());
                break;
            case 29: {
                // Covers both the copy constructor and assignment.
                CXmlDoc copy(doc);
                Check(copy, "records of a copy");
                doc = copy;
                break;
            }
            case 30:
                doc.SetTextIntAt(script.Int(), script.Int());
                break;
            case 31:
                doc.InsertElementInt(script.Text(), script.Int(), uint32_t(script.Int()));
                break;
            case 32:
                doc.GetParentPosition(script.Int());
                break;
            case 33:
                doc.DescribeResults();
                break;
        }
        if (kTrace)
            std::fprintf(stderr, "op %d -> cursor %d/%d/%d node %d [%s]\n%s\n", op % 34,
                         doc.GetParentPos(), doc.GetCurrentPos(), doc.GetChildPos(),
                         doc.GetNodeKind(), Shown(doc.GetNodeText(doc.GetCurrentPos())).constData(),
                         Shown(doc.GetDocument()).constData());
        // Runs after every operation, so a crash file ends at the operation that broke the
        // records.
        Check(doc, "records after an operation");
    }
    return 0;
}
