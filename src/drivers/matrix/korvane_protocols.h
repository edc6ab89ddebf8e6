#pragma once
// The console maker's own matrix switchers: the basic and audio-video synchronous matrices,
// the mixed matrix with its input remapping file, the Quillon mixed matrix with bracketed
// multi-switch commands, and the U/T series with its group file.

#include "drivers/matrix/rule_matrix.h"

#include <QStringList>

namespace vx::matrix {

// The basic protocol: "in,out,addr,D,Y|V|A"; scenes "n,R" and "n,S".
MatrixRules korvaneRules(bool avSync);

// The Quillon mixed matrix: "(in,out,...,[addr,D,]kind)" with handshake, reply check and
// routing query.
class KorvaneQuillonMatrix : public RuleMatrix {
public:
    KorvaneQuillonMatrix();
    bool supportsHandshake() const override { return true; }
    bool supportsReplyCheck() const override { return true; }
    bool supportsRouteQuery() const override { return true; }
    bool handshake(quint8 addr, IMatrixLink& link) const override;
    bool checkReply(quint8 addr, IMatrixLink& link) const override;
    bool queryRoutes(quint8 addr, std::vector<MatrixRoute>& routes,
                     IMatrixLink& link) const override;
    static QByteArray addressPart(quint8 addr);
};

// One routing entry the U series reports.
struct USceneData {
    int group = 0;
    int output = 0;
    int input = 0;
    int inputSub = 0;
};

// The U/T series: "<SWCH,in,sub,out[,group]>" with numbers mapped through
// Config/U<addr>.ini, one scene command per scene group, handshake, reply check and routing
// query.
class KorvaneUMatrix : public MatrixDriver {
public:
    struct Mapped {
        int input = 0;
        int inputSub = 0;
        int output = 0;
        int group = 0;
    };

    MatrixCmd getSwitchCmd(quint8 addr, quint8 kind, const MatrixRoute& route) const override;
    MatrixResult addCallSceneCmds(quint8 addr, quint8 scene, quint8 kind, CmdList& list) override;
    MatrixResult addSaveSceneCmds(quint8 addr, quint8 scene, quint8 kind, CmdList& list) override;
    bool supportsScene() const override { return true; }
    bool supportsHandshake() const override { return true; }
    bool supportsReplyCheck() const override { return true; }
    bool supportsRouteQuery() const override { return true; }
    bool handshake(quint8 addr, IMatrixLink& link) const override;
    bool checkReply(quint8 addr, IMatrixLink& link) const override;
    bool queryRoutes(quint8 addr, std::vector<MatrixRoute>& routes,
                     IMatrixLink& link) const override;

    // The route as the file maps it for a device address.
    static Mapped mapRoute(quint8 addr, const MatrixRoute& route);
    // The scene groups of the file: positive numbers of Scene/Groups in their order.
    static QList<int> sceneGroups(quint8 addr);

private:
    MatrixResult addSceneCmds(const char* word, quint8 addr, quint8 scene, CmdList& list) const;
};

}  // namespace vx::matrix
