/*
 * Holds the table of protocol classes in display-name order and answers from it the lookup by
 * identifier, the search by a sample command and the export. Rows come from the family functions
 * through registerBuiltInMatrixClasses, which matrixRegistry() runs once on its first call. A row
 * stores no driver, only a factory, so findByCmd and exportLines build a short-lived driver per
 * row to ask it for its switch command. Pointers given by at() and find() point into the table and
 * hold only until the next registerClass.
 */
#include "drivers/matrix/matrix_registry.h"

#include "foundation/app/file_io.h"
#include "foundation/delphi/comma_text.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/text/hex_digits.h"

#include <algorithm>

namespace vx::matrix {

QString matrixIdFromClassName(const QString& className) {
    QString id = className;
    if (id.startsWith(u'T'))
        id.remove(0, 1);
    // The 7 removed below is the length of "_Matrix". Text after it is kept, so "TFoo_Matrix2"
    // gives "Foo2".
    const qsizetype at = id.indexOf(QLatin1String("_Matrix"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        id.remove(at, 7);
    return id;
}

MatrixClass matrixRow(const char* className, const QString& name, const QString& remark,
                      std::function<std::unique_ptr<MatrixDriver>()> create, const QString& id) {
    MatrixClass c;
    c.className = QString::fromLatin1(className);
    // The id is settled before the name, because an empty name falls back to it.
    c.id = id.isEmpty() ? matrixIdFromClassName(c.className) : id;
    c.name = name.isEmpty() ? c.id : name;
    c.remark = remark;
    c.create = std::move(create);
    return c;
}

int compareText(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        // Only a to z are folded, to upper case. This places "_" (95) after every letter: "A_"
        // sorts behind "AB", since "B" is 66.
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - 32);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void MatrixRegistry::registerClass(MatrixClass cls) {
    // The first registration of a class name wins. Ids are not compared here, so two classes may
    // share one, and find() then gives the one earlier in the list.
    for (const MatrixClass& c : classes_) {
        if (c.className == cls.className)
            return;
    }
    classes_.push_back(std::move(cls));
    // The sort is stable, so classes with equal names keep the order they were registered in.
    std::stable_sort(
        classes_.begin(), classes_.end(),
        [](const MatrixClass& a, const MatrixClass& b) { return compareText(a.name, b.name) < 0; });
}

std::optional<ProtocolClassInfo> MatrixRegistry::classAt(int index) const {
    const MatrixClass* c = at(index);
    if (!c)
        return std::nullopt;
    return ProtocolClassInfo{c->id, c->name};
}

const MatrixClass* MatrixRegistry::at(int index) const {
    return index >= 0 && index < count() ? &classes_[size_t(index)] : nullptr;
}

const MatrixClass* MatrixRegistry::find(const QString& id) const {
    for (const MatrixClass& c : classes_) {
        if (c.id.compare(id, Qt::CaseInsensitive) == 0)
            return &c;
    }
    // An empty id comes here only when no row has an empty id itself. The fallback goes by class
    // name, so it does not depend on the id that row was given.
    if (id.isEmpty()) {
        for (const MatrixClass& c : classes_) {
            if (c.className == QLatin1String("TKorvane_Matrix"))
                return &c;
        }
    }
    return nullptr;
}

std::unique_ptr<MatrixDriver> MatrixRegistry::create(const QString& id) const {
    const MatrixClass* c = find(id);
    return c ? c->create() : nullptr;
}

QStringList MatrixRegistry::findByCmd(int addr, int signalKind, int input, int output,
                                      const QString& cmdText) const {
    QByteArray hexDigits;
    // Characters that are not hexadecimal digits are skipped, so spaces between bytes do not
    // matter: "41 0D" becomes "410D" and then the bytes 41 and 0D.
    for (QChar ch : cmdText) {
        if (hexDigitValue(ch) >= 0)
            hexDigits += char(ch.unicode());
    }
    QByteArray typedBytes;
    if (hexDigits.size() >= 2) {
        // With an odd number of digits the last one forms a byte alone: "A1B" gives A1 and 0B.
        for (qsizetype i = 0; i < hexDigits.size(); i += 2)
            typedBytes += char(hexDigits.mid(i, 2).toInt(nullptr, 16));
    }
    const QByteArray asTyped = cmdText.toLatin1();
    // toLatin1 cannot represent characters above 255, so text holding one must not be compared as
    // typed; only its hexadecimal reading can still match.
    const bool typedIsLatin1 =
        std::all_of(cmdText.begin(), cmdText.end(), [](QChar c) { return c.unicode() < 256; });

    QStringList names;
    const MatrixRoute route{input, 0, output, 1};
    const std::vector<quint8> kinds =
        signalKind != 0 ? std::vector<quint8>{quint8(signalKind)}
                        : std::vector<quint8>{kind::kVideo, kind::kVga, kind::kDvi};
    for (const MatrixClass& c : classes_) {
        const std::unique_ptr<MatrixDriver> driver = c.create();
        for (quint8 k : kinds) {
            const MatrixCmd cmd = driver->getSwitchCmd(quint8(addr), k, route);
            const bool match = cmd.ok() && ((typedIsLatin1 && cmd.bytes == asTyped) ||
                                            (!typedBytes.isEmpty() && cmd.bytes == typedBytes));
            if (match) {
                names << c.name;
                // One matching kind is enough; going on could list the same class twice.
                break;
            }
        }
    }
    return names;
}

QStringList MatrixRegistry::exportLines() const {
    QStringList lines;
    lines << joinCommaText({QStringLiteral("协议名称"), QStringLiteral("内部标识"),
                            QStringLiteral("备注"), QStringLiteral("支持场景"),
                            QStringLiteral("支持单命令多指令"),
                            QStringLiteral("ASCII 指令（地址1 输入1 输出2）"),
                            QStringLiteral("HEX 指令（地址1 输入1 输出2）")});
    const auto yes = [](bool v) { return v ? QStringLiteral("是") : QString(); };
    for (const MatrixClass& c : classes_) {
        const std::unique_ptr<MatrixDriver> driver = c.create();
        // The sample is address 1, input 1 to output 2, as the two command headings say. Changing
        // these values means changing the headings too.
        const QByteArray cmd = driver->getSwitchCmd(1, kind::kVga, MatrixRoute{1, 0, 2, 1}).bytes;
        QString hex;
        bool printable = true;
        for (char ch : cmd) {
            const quint8 b = quint8(ch);
            hex += QStringLiteral("%1 ").arg(b, 2, 16, QChar(u'0')).toUpper();
            // One byte outside 32 to 126, such as a closing carriage return, leaves the ASCII
            // column empty; the HEX column still shows the whole command.
            printable = printable && b >= 32 && b <= 126;
        }
        const QString ascii = printable ? QString::fromLatin1(cmd) : QString();
        lines << joinCommaText({c.name, c.id, c.remark, yes(driver->supportsScene()),
                                yes(driver->getMaxSwitchsPerCmd() > 1), ascii, hex.trimmed()});
    }
    return lines;
}

bool MatrixRegistry::exportToFile(const QString& fileName) const {
    QByteArray data;
    for (const QString& line : exportLines())
        data += gbk::encode(line) + "\r\n";
    return writeFileAtomic(fileName, data);
}

MatrixRegistry& matrixRegistry() {
    // The object is never deleted, so it stays valid for code that runs during process exit. The
    // row functions run inside this initialisation and must not call matrixRegistry() themselves.
    static MatrixRegistry* registry = [] {
        auto* r = new MatrixRegistry;
        registerBuiltInMatrixClasses(*r);
        return r;
    }();
    return *registry;
}

void registerBuiltInMatrixClasses(MatrixRegistry& registry) {
    // The order of the families matters in two cases only: rows with equal display names, and a
    // class name that occurs twice, where the earlier row stays.
    for (auto family :
         {korvaneMatrixClasses, plainTextMatrixClasses, binaryMatrixClasses, sceneTextMatrixClasses,
          ntMatrixClasses, binarySceneMatrixClasses, bracketedMatrixClasses, loginMatrixClasses,
          keyMatrixClasses, networkMatrixClasses, clearOneMatrixClasses}) {
        for (MatrixClass& c : family())
            registry.registerClass(std::move(c));
    }
}

void installMatrixRegistry() {
    // The registry lives until the process ends; the foundation holds a non-owning view.
    setMatrixClassRegistry(
        std::shared_ptr<const ProtocolClassRegistry>(&matrixRegistry(), [](auto*) {}));
}

}  // namespace vx::matrix
