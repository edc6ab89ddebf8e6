/*
 * Builds the command bytes for two matrices that want a log-in before they switch, and keeps the
 * fallback user and password both share. Text bodies are put between STX and ETX; the second
 * protocol also puts an address character and a "0" in front. The first driver remembers the
 * outputs it has built switches or cycle groups for, because its log-out names each monitor, while
 * the second logs out with one command and keeps no such list. The fallbacks live in one
 * process-wide slot, read again whenever a log-in is built.
 */
#include "drivers/matrix/login_protocols.h"

#include "drivers/matrix/matrix_registry.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/text/gbk_codec.h"

namespace vx::matrix {

namespace {

// Created on first use and shared by both drivers, so a changed default reaches the next log-in
// without rebuilding a driver.
MatrixLoginDefaults& defaultsSlot() {
    static MatrixLoginDefaults defaults;
    return defaults;
}

const char kStx = '\002';
const char kEtx = '\003';

QByteArray panasonic(const QByteArray& body) {
    return kStx + body + kEtx;
}

}  // namespace

MatrixLoginDefaults matrixLoginDefaults() {
    return defaultsSlot();
}

void setMatrixLoginDefaults(const MatrixLoginDefaults& defaults) {
    defaultsSlot() = defaults;
}

// The table points into d, so one loop both reads and writes back the four values. The result is
// only returned: it takes effect once it is given to setMatrixLoginDefaults.
MatrixLoginDefaults readMatrixLoginDefaults(EncryptIniFile& file) {
    const QString section = QStringLiteral("MatrixLogin");
    MatrixLoginDefaults d;
    const struct {
        const char* key;
        QString* value;
    } fields[] = {{"PanasonicUser", &d.panasonicUser},
                  {"PanasonicPassword", &d.panasonicPassword},
                  {"MS750User", &d.ms750User},
                  {"MS750Password", &d.ms750Password}};
    for (const auto& f : fields) {
        const QString key = QString::fromLatin1(f.key);
        if (file.valueExists(section, key))
            *f.value = file.readString(section, key, *f.value);
        else
            file.writeString(section, key, *f.value);
    }
    return d;
}

bool isLoginRefusal(const QByteArray& reply) {
    return BaseMatrix::isRefusalAnswer(reply);
}

// --- Panasonic -------------------------------------------------------------------------------

bool PanasonicMatrix::checkLoginReply(const QByteArray& reply) const {
    return !isLoginRefusal(reply);
}

QString PanasonicMatrix::loginSecret(const QString&, const QString& pass) const {
    return pass.isEmpty() ? matrixLoginDefaults().panasonicPassword : pass;
}

MatrixCmd PanasonicMatrix::getLoginCmd(quint8, quint8, const QString& user,
                                       const QString& pass) const {
    const MatrixLoginDefaults d = matrixLoginDefaults();
    // User and password fall back separately, so a link with only a user set sends that user with
    // the default password.
    const QString u = user.isEmpty() ? d.panasonicUser : user;
    return panasonic("CMD:W" + gbk::encode(u) + '-' + gbk::encode(loginSecret(user, pass)));
}

MatrixCmd PanasonicMatrix::getSwitchCmd(quint8, quint8, const MatrixRoute& r) const {
    // The output comes first: input 7 on output 3 gives "CMD:H03CS007".
    return panasonic("CMD:H" + pad2(r.output) + "CS" + pad3(r.input));
}

MatrixCmd PanasonicMatrix::getCycleGroupCmd(quint8, quint8 group, quint8 output, quint8) const {
    return panasonic("CMD:H" + pad2(output) + "ST" + pad2(group));
}

MatrixCmd PanasonicMatrix::getCallSceneCmd(quint8, quint8 scene, quint8) const {
    return panasonic("CMD:H00SG" + pad2(scene));
}

void PanasonicMatrix::rememberOutput(int output) {
    // Keeps an output once however often it is switched, so the log-out names it a single time.
    if (!switchedOutputs_.contains(output))
        switchedOutputs_ << output;
}

MatrixResult PanasonicMatrix::addSwitchCmds(quint8 addr, quint8 kind, const MatrixRoute& route,
                                            CmdList& list) {
    const MatrixResult r = MatrixDriver::addSwitchCmds(addr, kind, route, list);
    // A refused command must not leave an output to log out.
    if (r.ok())
        rememberOutput(route.output);
    return r;
}

MatrixResult PanasonicMatrix::addCycleGroupCmds(quint8 addr, quint8 group, quint8 output,
                                                quint8 kind, CmdList& list) {
    const MatrixResult r = MatrixDriver::addCycleGroupCmds(addr, group, output, kind, list);
    if (r.ok())
        rememberOutput(output);
    return r;
}

MatrixResult PanasonicMatrix::addLogoutCmds(quint8, quint8, const QString&, const QString&,
                                            CmdList& list) {
    // One "LG" command per remembered monitor, in the order they were first used. The list is
    // emptied here, so a second call without a new switch adds nothing and still reports done.
    for (int output : switchedOutputs_)
        list.add(panasonic("CMD:H" + pad2(output) + "LG"));
    switchedOutputs_.clear();
    return MatrixResult::done();
}

// --- MS750 -----------------------------------------------------------------------------------

MatrixCmd Ms750Matrix::frame(quint8 addr, const QByteArray& body) {
    // Addresses 0 and 1 both give "0", 2 gives "1" and 11 gives ":". Address 208 is the last to
    // fit (0x30 + 207 = 255); 209 is refused.
    const int code = addr <= 1 ? '0' : 0x30 + addr - 1;
    if (code > 255)
        return MatrixCmd::refused(matrixAddressNotWritable(addr));
    return kStx + QByteArray(1, char(code)) + '0' + body + kEtx;
}

bool Ms750Matrix::checkLoginReply(const QByteArray& reply) const {
    return !isLoginRefusal(reply);
}

QString Ms750Matrix::loginSecret(const QString&, const QString& pass) const {
    // A password that is not exactly five characters long is replaced as a whole, not padded or
    // cut.
    return pass.size() == 5 ? pass : matrixLoginDefaults().ms750Password;
}

MatrixCmd Ms750Matrix::getLoginCmd(quint8 addr, quint8, const QString& user,
                                   const QString& pass) const {
    const QString u = user.size() == 2 ? user : matrixLoginDefaults().ms750User;
    return frame(addr, "CM:W" + gbk::encode(u) + '-' + gbk::encode(loginSecret(user, pass)));
}

MatrixResult Ms750Matrix::addSwitchCmds(quint8 addr, quint8, const MatrixRoute& route,
                                        CmdList& list) {
    // A switch takes two commands, monitor first and then camera: input 7 on output 3 gives
    // "CM:MS03" and "CM:CS007". Both are built before either is added, so a refusal leaves the
    // list unchanged; they share the address, so checking one covers both.
    const MatrixCmd monitor = frame(addr, "CM:MS" + pad2(route.output));
    const MatrixCmd camera = frame(addr, "CM:CS" + pad3(route.input));
    if (!monitor.ok())
        return MatrixResult::refused(monitor.error);
    list.add(monitor.bytes);
    list.add(camera.bytes);
    return MatrixResult::done();
}

MatrixResult Ms750Matrix::addLogoutCmds(quint8 addr, quint8, const QString&, const QString&,
                                        CmdList& list) {
    return appendCmd(frame(addr, "CM:LO"), list, true);
}

std::vector<MatrixClass> loginMatrixClasses() {
    return {
        matrixRow("TPanasonic_Matrix", QStringLiteral("Panasonic ASC970"),
                  QStringLiteral("松下矩阵串口协议"),
                  [] { return std::make_unique<PanasonicMatrix>(); }),
        matrixRow("TMS750_Matrix", QStringLiteral("MS750"),
                  QStringLiteral("深圳金三立 MS750 矩阵键盘协议"),
                  [] { return std::make_unique<Ms750Matrix>(); }),
    };
}

}  // namespace vx::matrix
