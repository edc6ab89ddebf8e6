// No Chinese text reaches the screen from a literal in code that runs after a form was built
// (a toggled label, a message, a list filled later, a file dialog's filters, a line of the
// communication monitor, a text a "...Text" function returns for others to show): such texts
// go through the registered
// texts, which both language files translate. A form's own captions set while it is built
// (its constructor, a build function, a helper that only builds) are translated with the form
// and checked by the ConsoleDialogs tests, which show every dialog in English. The scan reads
// src/ and names file:line of every call that shows a Chinese literal otherwise.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <optional>
#include <utility>

namespace {

const QString kLiteralScanSourceDir = QStringLiteral(VX_SHIPPED_LANG_DIR "/../src");

// Stored data, not interface texts: names written into files, answers peers give and words of
// protocols, matched as file (below src/) and literal.
const struct {
    const char* file;
    const char16_t* literal;
} kShownDataLiterals[] = {
    // Add an entry with its reason, e.g. a default scene name "场景N" the controller stores, a
    // caption read back from a device.
    // The panel registry's export file (a CSV list of the panel makes), never shown.
    {"drivers/panels/large_scr_registry.cpp", u"支持"},
};

// Free functions that only run while a form is built (its list headers, its tabs): their
// captions are translated with the form.
const char* const kFormBuildHelpers[] = {
    "namesList",  // drivers/matrix/clearone_names_dialog.cpp: the name lists' headers
};

bool isShownData(const QString& file, const QString& literal) {
    for (const auto& d : kShownDataLiterals) {
        if (*d.file && file == QLatin1String(d.file) && literal == QString::fromUtf16(d.literal))
            return true;
    }
    return false;
}

// Files that are the registered text tables and language tables themselves.
bool isTextTableFile(const QString& file) {
    return file.endsWith(QLatin1String("_texts.cpp")) ||
           file.endsWith(QLatin1String("const_names.cpp")) ||
           file.startsWith(QLatin1String("foundation/lang/"));
}

bool literalHasChinese(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF)
            return true;
    }
    return false;
}

// The function a line belongs to: the last definition that starts at the first column before
// the line, as its class (empty for a free function) and name.
std::optional<std::pair<QString, QString>> enclosingFunction(const QStringList& lines, int index) {
    static const QRegularExpression member(QStringLiteral(
        R"(^(?:[A-Za-z_][\w:<>,\*&]*[\s\*&]+)?(?:\w+::)*(\w+)::(~?\w+)\s*\()"));
    static const QRegularExpression freeFunction(
        QStringLiteral(R"(^[A-Za-z_][\w:<>,\*&]*[\s\*&]+(\w+)\s*\()"));
    for (int i = index; i >= 0 && index - i < 2000; --i) {
        const QString& line = lines[i];
        if (const QRegularExpressionMatch m = member.match(line); m.hasMatch())
            return std::pair(m.captured(1), m.captured(2));
        if (const QRegularExpressionMatch m = freeFunction.match(line); m.hasMatch())
            return std::pair(QString(), m.captured(1));
    }
    return std::nullopt;
}

// Whether a line runs while a form is built: it belongs to a constructor ("Class::Class("), a
// member whose name starts with "build" or "setupUi", or a build helper.
bool runsWhileFormIsBuilt(const QStringList& lines, int index) {
    const auto f = enclosingFunction(lines, index);
    if (!f)
        return false;
    const auto& [owner, name] = *f;
    if (owner.isEmpty()) {
        for (const char* helper : kFormBuildHelpers) {
            if (name == QLatin1String(helper))
                return true;
        }
        return false;
    }
    return owner == name || name.startsWith(QLatin1String("build")) ||
           name.startsWith(QLatin1String("setupUi"));
}

// Whether a line returns the text of a function named "...Text": its caller shows it.
bool returnsAShownText(const QStringList& lines, int index) {
    static const QRegularExpression returning(QStringLiteral(R"(^\s*return\b)"));
    if (!returning.match(lines[index]).hasMatch())
        return false;
    const auto f = enclosingFunction(lines, index);
    return f && f->second.endsWith(QLatin1String("Text"));
}

struct LiteralFinding {
    QString where;
    QString literal;
};

std::vector<LiteralFinding> scanShownLiterals() {
    static const QRegularExpression call(QStringLiteral(
        R"(\b(setText|setWindowTitle|addAction|addMenu|setToolTip|setStatusTip|setTitle|)"
        R"(setPlaceholderText|setStatusText|showInformation|showError|showWarning|askQuestion|)"
        R"(information|warning|critical|question|addTab|setTabText|setHeaderLabels|)"
        R"(setWhatsThis|showMessage|getSaveFileName|getOpenFileName|getOpenFileNames|)"
        R"(addMonitorData)\s*\()"));
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    std::vector<LiteralFinding> out;
    QDirIterator it(kLiteralScanSourceDir, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext() && files < 5000) {
        const QString path = it.next();
        ++files;
        const QString file = QDir(kLiteralScanSourceDir).relativeFilePath(path);
        if (isTextTableFile(file))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            QRegularExpressionMatch m = call.match(lines[i]);
            const bool returned = !m.hasMatch() && returnsAShownText(lines, i);
            if ((!m.hasMatch() && !returned) || lines[i].trimmed().startsWith(QLatin1String("//")))
                continue;
            // The statement from the call (or the return) to its ";" (at most 6 lines).
            QString statement = lines[i].mid(returned ? 0 : m.capturedStart());
            for (int k = i + 1; !statement.contains(u';') && k < lines.size() && k < i + 6; ++k)
                statement += u'\n' + lines[k];
            statement = statement.left(statement.indexOf(u';') + 1);
            // A registered text's built-in fallback ("resText("SName", u"..."))") is no literal.
            statement.remove(QRegularExpression(QStringLiteral(R"(\b\w*[tT]ext\s*\(\s*"S\w+"\s*,[^)]*\))")));
            auto literals = literal.globalMatch(statement);
            while (literals.hasNext()) {
                const QString text = literals.next().captured(1);
                if (!literalHasChinese(text) || isShownData(file, text))
                    continue;
                if (runsWhileFormIsBuilt(lines, i))
                    continue;
                out.push_back({file + u':' + QString::number(i + 1), text});
            }
        }
    }
    return out;
}

TEST(LiteralTexts, NoChineseLiteralIsShownOutsideTheRegisteredTexts) {
    ASSERT_TRUE(QDir(kLiteralScanSourceDir).exists()) << kLiteralScanSourceDir.toStdString();
    const std::vector<LiteralFinding> found = scanShownLiterals();
    QStringList lines;
    for (const LiteralFinding& f : found)
        lines << f.where + QStringLiteral(": \"") + f.literal + u'"';
    EXPECT_TRUE(found.empty())
        << found.size()
        << " Chinese literals are shown by code that runs after a form was built (or returned "
           "by a text function); give each a "
           "registered text (a text table and a line in lang/English/Veltrix.txt and "
           "lang/Chinese/Veltrix.txt):\n  "
        << lines.join(QStringLiteral("\n  ")).toStdString();
}

}  // namespace
