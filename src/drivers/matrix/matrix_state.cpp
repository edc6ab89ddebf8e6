/*
 * Keeps the running state of matrix kinds 1 to 11: which are in use, their drivers, the port names
 * and the links from front matrices to main ones. Settings are not stored here; they are asked for
 * through the MatrixSettingsOf callback on each call. A kind's number is its array index, with
 * slot 0 unused, and each odd kind from 1 to 9 is a main matrix whose front matrix is the next
 * even kind. The two load methods fill names and links from settings and device file, the
 * switching and renaming calls change them in memory, and the save methods write them back.
 */
#include "drivers/matrix/matrix_state.h"

#include "drivers/matrix/matrix_common.h"
#include "drivers/matrix/matrix_protocols.h"
#include "foundation/delphi/comma_text.h"
#include "foundation/delphi/format_text.h"
#include "foundation/delphi/number_text.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/services/matrix_driver.h"

namespace vx::matrix {

namespace {

// Gives an index into arrays of 12 entries, so callers first make sure that the kind is a matrix
// kind.
size_t slot(ComType kind) {
    return size_t(toIndex(kind));
}

QString inSection(ComType kind) {
    return QStringLiteral("Matrix\\") + comTypeInKey(kind);
}

QString outSection(ComType kind) {
    return QStringLiteral("Matrix\\") + comTypeOutKey(kind);
}

QString statusSection(ComType kind) {
    return QStringLiteral("MatrixStatus\\") + comTypeInKey(kind);
}

}  // namespace

bool isMatrixKind(ComType kind) {
    const int k = toIndex(kind);
    return k >= kFirstMatrixKind && k <= kLastMatrixKind;
}

bool isMainMatrixKind(ComType kind) {
    const int k = toIndex(kind);
    // Kind 11 is odd as well, but the upper bound leaves it out: it is neither main nor front and
    // has no partner.
    return k >= 1 && k <= 9 && k % 2 == 1;
}

bool isFrontMatrixKind(ComType kind) {
    const int k = toIndex(kind);
    return k >= 2 && k <= 10 && k % 2 == 0;
}

ComType partnerKind(ComType kind) {
    if (isMainMatrixKind(kind))
        return ComType(toIndex(kind) + 1);
    if (isFrontMatrixKind(kind))
        return ComType(toIndex(kind) - 1);
    if (kind == ComType::ctTimeScheduler)
        return kind;
    // ctCtrl stands for "no partner" here, which is also the answer for kind 11.
    return ComType::ctCtrl;
}

quint8 matrixSwitchCode(ComType kind, bool avSync) {
    const quint8 code = matrixSignalKind(kind);
    if (!avSync)
        return code;
    switch (code) {
        case kind::kVga:
            return kind::kVgaAudio;
        case kind::kVideo:
            return kind::kVideoAudio;
        case kind::kDvi:
            return kind::kDviAudio;
        // Any other code passes unchanged, among them those that already combine picture and
        // sound.
        default:
            return code;
    }
}

bool isMatrixEnabled(const MatrixSettingsOf& settings, ComType kind) {
    if (!isMatrixKind(kind))
        return false;
    // The dependency runs one way: a main matrix stays in use when its front matrix is not valid.
    if (isFrontMatrixKind(kind))
        return settings(kind).valid && settings(partnerKind(kind)).valid;
    return settings(kind).valid;
}

bool loadMatrixDrivers(const MatrixSettingsOf& settings) {
    // Everything is cleared first, so a kind that is no longer valid, or whose identifier no
    // longer resolves, does not keep its former driver.
    clearMatrixObjs();
    bool all = true;
    for (int k = kFirstMatrixKind; k <= kLastMatrixKind; ++k) {
        const auto kind = ComType(k);
        const MatrixSet set = settings(kind);
        if (!set.valid)
            continue;
        std::unique_ptr<MatrixDriver> driver = createMatrix(set.factory);
        if (!driver) {
            // A failed kind is only remembered for the result; the remaining kinds still get their
            // drivers.
            all = false;
            continue;
        }
        setMatrixObj(kind, std::move(driver));
    }
    return all;
}

void freeMatrixDrivers() {
    clearMatrixObjs();
}

// --- Port names ------------------------------------------------------------------------------

QString MatrixPortNames::defaultInputName(ComType kind, int input) {
    return delphiFormat(resText("SMatrixInputName"), {comTypeToStr(kind), input});
}

QString MatrixPortNames::defaultOutputName(int output) {
    return delphiFormat(resText("SOutputChl"), {output});
}

namespace {

// The texts the default names of a kind's ports are made of, in the language chosen now.
QString inputNameTexts(ComType kind) {
    // Serves as the key of the cached shown names: when a language change alters either text, the
    // key differs and shownNames builds the list again.
    return resText("SMatrixInputName") + u'\n' + comTypeToStr(kind);
}

QString outputNameTexts() {
    return resText("SOutputChl");
}

// A name as kept: empty when it is the default one.
QString givenName(const QString& name, const QString& defaultName) {
    // The default compared with is the one of the language chosen at this moment, so a default
    // name from another language counts as a given name.
    return name == defaultName ? QString() : name;
}

}  // namespace

void MatrixPortNames::load(const MatrixSettingsOf& settings, const EncryptIniFile* file) {
    for (int k = kFirstMatrixKind; k <= kLastMatrixKind; ++k) {
        const auto kind = ComType(k);
        Ports& in = in_[size_t(k)];
        Ports& out = out_[size_t(k)];
        in = Ports();
        // Both lists are emptied before the valid check, so an unused kind ends with no ports and
        // the rename methods refuse it.
        out = Ports();
        const MatrixSet set = settings(kind);
        if (!set.valid)
            continue;
        for (int i = 1; i <= set.inCount; ++i) {
            const QString v =
                file ? file->readString(inSection(kind), QString::number(i)) : QString();
            // Port i is stored at position i - 1. Without a file the value is empty, which stands
            // for the default name.
            in.given << givenName(v, defaultInputName(kind, i));
        }
        for (int o = 1; o <= set.outCount; ++o) {
            const QString v =
                file ? file->readString(outSection(kind), QString::number(o)) : QString();
            out.given << givenName(v, defaultOutputName(o));
        }
    }
}

void MatrixPortNames::save(const MatrixSettingsOf& settings, EncryptIniFile& file) const {
    for (int k = kFirstMatrixKind; k <= kLastMatrixKind; ++k) {
        const auto kind = ComType(k);
        const MatrixSet set = settings(kind);
        // Sections of kinds not in use are left as they are in the file.
        if (!set.valid)
            continue;
        const QStringList& in = in_[size_t(k)].given;
        const QStringList& out = out_[size_t(k)].given;
        for (int i = 1; i <= set.inCount; ++i) {
            // The count comes from the settings and may exceed the list loaded earlier; ports
            // beyond the list are written as empty values.
            const QString name = i <= in.size() ? in.at(i - 1) : QString();
            file.writeString(inSection(kind), QString::number(i),
                             givenName(name, defaultInputName(kind, i)));
        }
        for (int o = 1; o <= set.outCount; ++o) {
            const QString name = o <= out.size() ? out.at(o - 1) : QString();
            file.writeString(outSection(kind), QString::number(o),
                             givenName(name, defaultOutputName(o)));
        }
    }
}

QStringList MatrixPortNames::shownNames(const Ports& ports, const QString& texts,
                                        const std::function<QString(int)>& defaultName) {
    // The list is built on first use, after a change of names, or when the default texts differ
    // from those it was made of. Given names "" and "Camera" show the default name of port 1, then
    // "Camera". The cache is written although the callers are const, so even reading is not for
    // several threads at once.
    if (!ports.made || ports.madeOf != texts) {
        ports.shown.clear();
        for (int i = 0; i < ports.given.size(); ++i)
            ports.shown << (ports.given.at(i).isEmpty() ? defaultName(i + 1) : ports.given.at(i));
        ports.madeOf = texts;
        ports.made = true;
    }
    return ports.shown;
}

QStringList MatrixPortNames::inputs(ComType kind) const {
    if (!isMatrixKind(kind))
        return {};
    return shownNames(in_[slot(kind)], inputNameTexts(kind),
                      [kind](int i) { return defaultInputName(kind, i); });
}

QStringList MatrixPortNames::outputs(ComType kind) const {
    if (!isMatrixKind(kind))
        return {};
    return shownNames(out_[slot(kind)], outputNameTexts(), &defaultOutputName);
}

bool MatrixPortNames::renameInput(ComType kind, int input, const QString& name) {
    // The kind is tested first, since slot() is a valid index only for a matrix kind.
    if (!isMatrixKind(kind) || input < 1 || input > in_[slot(kind)].given.size())
        return false;
    Ports& ports = in_[slot(kind)];
    ports.given[input - 1] = givenName(name, defaultInputName(kind, input));
    // The default texts have not changed, so without this reset shownNames would go on returning
    // the old name.
    ports.made = false;
    return true;
}

bool MatrixPortNames::renameOutput(ComType kind, int output, const QString& name) {
    if (!isMatrixKind(kind) || output < 1 || output > out_[slot(kind)].given.size())
        return false;
    Ports& ports = out_[slot(kind)];
    ports.given[output - 1] = givenName(name, defaultOutputName(output));
    ports.made = false;
    return true;
}

void MatrixPortNames::setInputs(ComType kind, const QStringList& names) {
    if (!isMatrixKind(kind))
        return;
    Ports& ports = in_[slot(kind)];
    // The new list also sets the number of inputs, and with it the range that renameInput accepts.
    ports.given.clear();
    for (int i = 0; i < names.size(); ++i)
        ports.given << givenName(names.at(i), defaultInputName(kind, i + 1));
    ports.made = false;
}

// --- Cascade links ---------------------------------------------------------------------------

QList<QPair<int, int>> MatrixLinks::parseLinkText(const QString& text) {
    QList<QPair<int, int>> pairs;
    for (const QString& field : splitCommaText(text)) {
        const qsizetype eq = field.indexOf(u'=');
        if (eq < 0)
            continue;
        // 0 is the result for text that is not a number, so the test below drops bad numbers and
        // numbers under 1 together. "1=3,2=,x=4,5" gives the single pair 1, 3. Repeated pairs are
        // kept.
        const int own = strToIntDef(field.left(eq).trimmed(), 0);
        const int linked = strToIntDef(field.mid(eq + 1).trimmed(), 0);
        if (own >= 1 && linked >= 1)
            pairs.append({own, linked});
    }
    return pairs;
}

void MatrixLinks::load(const MatrixSettingsOf& settings, const EncryptIniFile* file,
                       const std::function<void(ComType, const QString&)>& cleaned) {
    for (int k = kFirstMatrixKind; k <= kLastMatrixKind; ++k) {
        const auto kind = ComType(k);
        // Cleared for every kind, but filled for front kinds only; the other lists stay empty.
        links_[size_t(k)].clear();
        if (!isFrontMatrixKind(kind))
            continue;
        const QList<QPair<int, int>> pairs = parseLinkText(settings(kind).link);
        QStringList text;
        for (const auto& [own, linked] : pairs) {
            MatrixLinkStatus s;
            s.linkNo = linked;
            s.linkState = own;
            // The front input last recorded for this output, or 0 when there is no file or no
            // stored value.
            s.linkTarget =
                file ? file->readInteger(statusSection(kind), QString::number(own), 0) : 0;
            links_[size_t(k)].append(s);
            text << QStringLiteral("%1=%2").arg(own).arg(linked);
        }
        // Called for each front kind, with an empty text when no pair was left.
        if (cleaned)
            cleaned(kind, joinCommaText(text));
    }
}

void MatrixLinks::saveStatus(EncryptIniFile& file) const {
    for (int k = kFirstMatrixKind; k <= kLastMatrixKind; ++k) {
        // Only front kinds have entries, so nothing is written for the others.
        for (const MatrixLinkStatus& s : links_[size_t(k)])
            file.writeInteger(statusSection(ComType(k)), QString::number(s.linkState),
                              s.linkTarget);
    }
}

QList<MatrixLinkStatus> MatrixLinks::links(ComType frontKind) const {
    return isMatrixKind(frontKind) ? links_[slot(frontKind)] : QList<MatrixLinkStatus>();
}

bool MatrixLinks::isPortListed(const MatrixSettingsOf& settings, ComType kind, int port) const {
    if (!isMainMatrixKind(kind) && !isFrontMatrixKind(kind))
        return false;
    if (!settings(kind).valid || !settings(partnerKind(kind)).valid)
        return false;
    // Links are stored under the front kind, so a main kind is turned into its partner. The port
    // is a main input in both cases: port 5 asked with kind 3 or kind 4 means input 5 of kind 3.
    const ComType front = isMainMatrixKind(kind) ? partnerKind(kind) : kind;
    for (const MatrixLinkStatus& s : links_[slot(front)]) {
        if (s.linkNo == port)
            return true;
    }
    return false;
}

bool MatrixLinks::recordSwitch(ComType frontKind, int input, int output) {
    if (!isFrontMatrixKind(frontKind))
        return false;
    for (MatrixLinkStatus& s : links_[slot(frontKind)]) {
        // With the link "2=7", switching front input 5 to output 2 stores 5 here: main input 7 now
        // carries front input 5. An output that feeds no link changes nothing and gives false.
        if (s.linkState == output) {
            s.linkTarget = input;
            return true;
        }
    }
    return false;
}

}  // namespace vx::matrix
