#pragma once
// What the input channel rules use of the matrix panels: per matrix kind the input port
// names and the cascade links between a second-level and a first-level matrix. They come
// with the matrix panels; until then UnavailableMatrixPanels has no names, no links and no
// listed port.

#include "foundation/config/matrix_link_status.h"
#include "foundation/settings/com_type.h"

#include <QList>
#include <QStringList>

namespace vx {

class MatrixPanels {
public:
    virtual ~MatrixPanels() = default;
    // Input port names of a matrix kind, index 0 = port 1.
    virtual QStringList matrixInputNames(ComType kind) const = 0;
    // Cascade links of a kind: link number (a first-level input), the second-level input
    // carried over it (0 = free), and the second-level output port that feeds it.
    virtual QList<MatrixLinkStatus> matrixLinks(ComType kind) const = 0;
    // Both kinds of the pair are in use and the port is the link number of an entry of the
    // link list of the pair's second kind.
    virtual bool isMatrixPortListed(ComType kind, int port) const = 0;
};

class UnavailableMatrixPanels final : public MatrixPanels {
public:
    QStringList matrixInputNames(ComType) const override { return {}; }
    QList<MatrixLinkStatus> matrixLinks(ComType) const override { return {}; }
    bool isMatrixPortListed(ComType, int) const override { return false; }
};

}  // namespace vx
