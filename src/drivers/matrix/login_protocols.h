#pragma once
// Matrices driven like operator keyboards: the console logs in before it switches and logs
// out after five idle seconds (the device manager runs both).

#include "drivers/matrix/matrix_driver.h"

#include <QList>

namespace vx {
class EncryptIniFile;
}

namespace vx::matrix {

// The user and password a protocol sends when the link's own are missing or unusable. They
// are settings of the console (same defaults as the matrices ship with), never built in.
struct MatrixLoginDefaults {
    QString panasonicUser = QStringLiteral("73594");
    QString panasonicPassword = QStringLiteral("73594");
    QString ms750User = QStringLiteral("01");
    QString ms750Password = QStringLiteral("80796");
};
MatrixLoginDefaults matrixLoginDefaults();
void setMatrixLoginDefaults(const MatrixLoginDefaults& defaults);

// Whether a log-in reply refuses the log-in: an error word ("ERR", "FAIL", "DENIED", "NG" as
// a whole reply) or a NAK byte. Any other reply counts as accepted; no reply at all is no
// log-in (the device manager refuses it before asking the driver).
bool isLoginRefusal(const QByteArray& reply);

// The defaults as the console keeps them: section "MatrixLogin" of the main settings file
// (a scrambled file, so the passwords are never stored in clear). Missing keys give the
// built-in defaults, which are written back so the file holds every value.
MatrixLoginDefaults readMatrixLoginDefaults(EncryptIniFile& file);

// Panasonic ASC970: STX "CMD:..." ETX commands; every monitor switched or given a cycle group
// since the last log-out is logged out.
class PanasonicMatrix : public MatrixDriver {
public:
    bool needLogin() const override { return true; }
    bool needLogout() const override { return true; }
    bool checkLoginReply(const QByteArray& reply) const override;
    bool supportsScene() const override { return true; }
    bool supportsCycleGroup() const override { return true; }
    QString loginSecret(const QString& user, const QString& pass) const override;

    MatrixCmd getLoginCmd(quint8 addr, quint8 kind, const QString& user,
                          const QString& pass) const override;
    MatrixCmd getSwitchCmd(quint8 addr, quint8 kind, const MatrixRoute& route) const override;
    MatrixCmd getCycleGroupCmd(quint8 addr, quint8 group, quint8 output,
                               quint8 kind) const override;
    MatrixCmd getCallSceneCmd(quint8 addr, quint8 scene, quint8 kind) const override;

    MatrixResult addSwitchCmds(quint8 addr, quint8 kind, const MatrixRoute& route,
                               CmdList& list) override;
    MatrixResult addCycleGroupCmds(quint8 addr, quint8 group, quint8 output, quint8 kind,
                                   CmdList& list) override;
    MatrixResult addLogoutCmds(quint8 addr, quint8 kind, const QString& user, const QString& pass,
                               CmdList& list) override;

    const QList<int>& switchedOutputs() const { return switchedOutputs_; }

private:
    void rememberOutput(int output);
    QList<int> switchedOutputs_;
};

// MS750 matrix keyboard protocol: STX, address character, "0", body, ETX.
class Ms750Matrix : public MatrixDriver {
public:
    bool needLogin() const override { return true; }
    bool needLogout() const override { return true; }
    bool checkLoginReply(const QByteArray& reply) const override;
    QString loginSecret(const QString& user, const QString& pass) const override;

    MatrixCmd getLoginCmd(quint8 addr, quint8 kind, const QString& user,
                          const QString& pass) const override;
    MatrixResult addSwitchCmds(quint8 addr, quint8 kind, const MatrixRoute& route,
                               CmdList& list) override;
    MatrixResult addLogoutCmds(quint8 addr, quint8 kind, const QString& user, const QString& pass,
                               CmdList& list) override;

    static MatrixCmd frame(quint8 addr, const QByteArray& body);
};

}  // namespace vx::matrix
