#pragma once
// The bracketed ASCII protocol: "<in,out,...,[addr,D,]V>" with up to 32 switches per
// command, scene call and save, a handshake, a reply check and a routing query.

#include "drivers/matrix/rule_matrix.h"

namespace vx::matrix {

class BracketedMatrix : public RuleMatrix {
public:
    BracketedMatrix();
    // "addr,D," for an address above 0, empty for address 0.
    static QByteArray addressPrefix(quint8 addr);

    bool supportsHandshake() const override { return true; }
    bool supportsReplyCheck() const override { return true; }
    bool supportsRouteQuery() const override { return true; }
    bool handshake(quint8 addr, IMatrixLink& link) const override;
    bool checkReply(quint8 addr, IMatrixLink& link) const override;
    bool queryRoutes(quint8 addr, std::vector<MatrixRoute>& routes,
                     IMatrixLink& link) const override;

    // The input a routing answer ("IN12->OUT2") names: the number between the first "IN"
    // and the first "->" of the upper-case answer, 0 when it is no number; nothing when the
    // answer has no such form.
    static std::optional<int> parseRouteReply(const QByteArray& reply);
};

}  // namespace vx::matrix
