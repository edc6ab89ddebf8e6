#pragma once
// A matrix link for the interactive operations that answers from a list of replies and
// records what was sent; an exhausted list answers nothing.

#include "drivers/matrix/matrix_driver.h"

#include <QByteArrayList>

namespace vx::matrix::test {

class ScriptedLink : public IMatrixLink {
public:
    QByteArrayList replies;
    QByteArrayList sent;
    int prepares = 0;
    QList<int> lastPrepare;

    void reset(QByteArrayList next) {
        replies = std::move(next);
        sent.clear();
        prepares = 0;
    }
    void prepare(int waitMs, bool wholeLine, int polls, bool dropPending) override {
        ++prepares;
        lastPrepare = {waitMs, int(wholeLine), polls, int(dropPending)};
    }
    bool send(const QByteArray& text) override {
        sent << text;
        return true;
    }
    QByteArray receive() override { return replies.isEmpty() ? QByteArray() : replies.takeFirst(); }
};

}  // namespace vx::matrix::test
