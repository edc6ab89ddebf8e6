/*
 * Builds text commands in angle brackets and holds the exchanges that read the device's answers.
 * The command builders go to the RuleMatrix base as a rule set when the object is constructed,
 * while the handshake and the routing query prepare the link, send and receive by themselves. The
 * reply check just receives, so it has to come after a command that was already sent. The table at
 * the end gives several device names the same driver class.
 */
#include "drivers/matrix/bracketed_protocol.h"

#include "foundation/delphi/number_text.h"

namespace vx::matrix {

namespace {

MatrixRules bracketedRules() {
    MatrixRules r;
    r.maxSwitchesPerCmd = 32;
    r.multiSwitch = [](quint8 addr, quint8, std::span<const int> in, std::span<const int> out,
                       int first, int last) -> MatrixCmd {
        QByteArray pairs;
        // Pairs go input first and end in a comma, so the optional address part can follow
        // directly. Routes 1 to 2 and 3 to 4 at address 5 give "<1,2,3,4,5,D,V>", and at address 0
        // "<1,2,3,4,V>".
        for (int i = first; i <= last; ++i)
            pairs += dec(in[size_t(i)]) + ',' + dec(out[size_t(i)]) + ',';
        return '<' + pairs + BracketedMatrix::addressPrefix(addr) + "V>";
    };
    r.scenes = true;
    r.callScene = [](quint8 addr, quint8 scene, quint8) -> MatrixCmd {
        return '<' + dec(scene) + ',' + BracketedMatrix::addressPrefix(addr) + "R>";
    };
    r.saveScene = [](quint8 addr, quint8 scene, quint8) -> MatrixCmd {
        return '<' + dec(scene) + ',' + BracketedMatrix::addressPrefix(addr) + "S>";
    };
    return r;
}

}  // namespace

BracketedMatrix::BracketedMatrix()
    : RuleMatrix(std::make_shared<const MatrixRules>(bracketedRules())) {}

QByteArray BracketedMatrix::addressPrefix(quint8 addr) {
    return addr > 0 ? dec(addr) + ",D," : QByteArray();
}

bool BracketedMatrix::handshake(quint8, IMatrixLink& link) const {
    link.prepare(2000, true, 10, false);
    link.send("<F>");
    return !link.receive().isEmpty();
}

bool BracketedMatrix::checkReply(quint8, IMatrixLink& link) const {
    // Case does not matter, and OK may stand anywhere in the answer.
    return link.receive().toUpper().contains("OK");
}

std::optional<int> BracketedMatrix::parseRouteReply(const QByteArray& reply) {
    const QByteArray upper = reply.toUpper();
    const qsizetype in = upper.indexOf("IN");
    const qsizetype arrow = upper.indexOf("->");
    if (reply.isEmpty() || in < 0 || arrow < 0)
        return std::nullopt;
    const qsizetype from = in + 2;
    // Positions found in the upper-case copy also hold for the original, as the conversion keeps
    // the length. "IN12->OUT2" has its arrow at 4, so two characters from 2 are taken. An arrow
    // before the number gives an empty text and so 0.
    const QByteArray number = arrow > from ? reply.mid(from, arrow - from) : QByteArray();
    return strToIntDef(QString::fromLatin1(number), 0);
}

bool BracketedMatrix::queryRoutes(quint8 addr, std::vector<MatrixRoute>& routes,
                                  IMatrixLink& link) const {
    for (MatrixRoute& r : routes) {
        link.prepare(2000, true, 10, true);
        link.send('<' + dec(r.output) + ',' + addressPrefix(addr) + "O>");
        const std::optional<int> input = parseRouteReply(link.receive());
        if (!input)
            return false;
        // Routes are filled in one by one, so after a failure the earlier ones already hold new
        // inputs.
        r.input = *input;
        r.inputSub = 0;
    }
    return true;
}

std::vector<MatrixClass> bracketedMatrixClasses() {
    const auto make = [] { return std::make_unique<BracketedMatrix>(); };
    return {
        matrixRow("TTRICOLOR3_Matrix", QStringLiteral("TRICOLOR3"),
                  QStringLiteral("北京淳中视讯 ASCII 新版协议"), make),
        matrixRow("THYTD_Matrix", QStringLiteral("鸿远拓达"),
                  QStringLiteral("北京鸿远拓达矩阵 ASCII 协议"), make),
        matrixRow("TQX_santachi_V_Matrix", QStringLiteral("QX-santachi-V"),
                  QStringLiteral("深圳金三立 VGA 矩阵"), make),
        matrixRow("TRespect_Matrix", QStringLiteral("Respect"), QStringLiteral("Respect 矩阵"),
                  make),
        matrixRow("TKorvane_T_Matrix", QStringLiteral("Korvane (V3)"),
                  QStringLiteral("Korvane视频矩阵"), make),
    };
}

}  // namespace vx::matrix
