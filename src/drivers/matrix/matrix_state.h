#pragma once
// What the console keeps of its matrix switchers besides their settings: the driver object of
// every configured kind, the port names an installer gave, and the cascade links of the
// second-level (front) matrices with the input each link carries now.
//
// Port names live in the connected controller's device file, sections "Matrix\<kind>In" and
// "Matrix\<kind>Out", keys "1".."n"; a default name is stored as an empty value. Link states
// live in "MatrixStatus\<kind>In", key = the front matrix's output feeding the link.

#include "foundation/config/matrix_link_status.h"
#include "foundation/settings/com_type.h"
#include "foundation/settings/link_settings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace vx {
class EncryptIniFile;
}

namespace vx::matrix {

inline constexpr int kFirstMatrixKind = 1;
inline constexpr int kLastMatrixKind = 11;

bool isMatrixKind(ComType kind);
bool isMainMatrixKind(ComType kind);   // VGA, video, DVI, HDMI, SDI
bool isFrontMatrixKind(ComType kind);  // their second-level (front) matrices
// 1<->2, 3<->4, 5<->6, 7<->8, 9<->10; the time scheduler is its own partner; ctCtrl else.
ComType partnerKind(ComType kind);

// The signal-kind byte handed to the drivers for a kind (matrixSignalKind); with audio-video
// synchronous switching A0 becomes A3, A1 A4 and A5 A6.
quint8 matrixSwitchCode(ComType kind, bool avSync);

// The settings of each kind as the matrix layer reads them.
using MatrixSettingsOf = std::function<MatrixSet(ComType)>;

// A kind is in use: a main matrix or the audio matrix when valid, a front matrix when it and
// its partner are valid.
bool isMatrixEnabled(const MatrixSettingsOf& settings, ComType kind);

// Creates the driver object of every valid kind 1..11 from its stored protocol identifier
// (the others are freed). False when some valid kind got no driver; the others are made.
bool loadMatrixDrivers(const MatrixSettingsOf& settings);
void freeMatrixDrivers();

// The port names of every kind. A port the installer gave no name (or a name equal to its
// default) shows its default name in the language chosen now: "VGA矩阵输入3" becomes "VGA matrix
// input 3" after a switch to English, with everything else the window shows. Used on the
// window's thread.
class MatrixPortNames {
public:
    static QString defaultInputName(ComType kind, int input);
    static QString defaultOutputName(int output);

    // Reads the names of every valid kind (defaults for empty values); a missing file gives
    // the defaults.
    void load(const MatrixSettingsOf& settings, const EncryptIniFile* file);
    // Writes every number up to the counts of each valid kind; default names as empty values.
    void save(const MatrixSettingsOf& settings, EncryptIniFile& file) const;

    QStringList inputs(ComType kind) const;
    QStringList outputs(ComType kind) const;
    // 1-based; false outside the list. An empty name, or the default name, gives the port
    // its default name again.
    bool renameInput(ComType kind, int input, const QString& name);
    bool renameOutput(ComType kind, int output, const QString& name);
    // The names of every input in order, default names among them.
    void setInputs(ComType kind, const QStringList& names);

private:
    // The names of one kind's ports as given (empty for a default name) and the names shown,
    // made again when the texts of the default names change.
    struct Ports {
        QStringList given;
        mutable QStringList shown;
        mutable QString madeOf;
        mutable bool made = false;
    };
    static QStringList shownNames(const Ports& ports, const QString& texts,
                                  const std::function<QString(int)>& defaultName);

    std::array<Ports, kLastMatrixKind + 1> in_;
    std::array<Ports, kLastMatrixKind + 1> out_;
};

class MatrixLinks {
public:
    // Parses each front kind's Link setting (pairs "own output=main input", both whole
    // numbers of 1 or more; other pairs are dropped) and reads the state of each link.
    // Returns the cleaned Link texts through `cleaned` (kind -> text) when given.
    void load(const MatrixSettingsOf& settings, const EncryptIniFile* file,
              const std::function<void(ComType, const QString&)>& cleaned = {});
    void saveStatus(EncryptIniFile& file) const;

    // linkNo = the main matrix input fed, linkTarget = the front input carried now,
    // linkState = the front output feeding it.
    QList<MatrixLinkStatus> links(ComType frontKind) const;
    // Both kinds of the pair in use and `port` is a main input fed by a link of the front kind.
    bool isPortListed(const MatrixSettingsOf& settings, ComType kind, int port) const;
    // A switch on a front matrix: the first link fed by `output` now carries `input`. True
    // when a link changed.
    bool recordSwitch(ComType frontKind, int input, int output);

    // The cleaned pairs of a Link text.
    static QList<QPair<int, int>> parseLinkText(const QString& text);

private:
    std::array<QList<MatrixLinkStatus>, kLastMatrixKind + 1> links_;
};

}  // namespace vx::matrix
