#pragma once
// Drives a dialog that the code under test opens modally with exec(): once a modal dialog of
// type T is active, `act` runs on it once (it should close the dialog). Should a modal dialog
// still be open when the time limit passes, it is rejected, so no test hangs on it.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

namespace vx::test {

template <class T>
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(T&)> act, int limitMs = 5000)
        : act_(std::move(act)), limitMs_(limitMs) {
        clock_.start();
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    bool acted() const { return acted_; }
    bool timedOut() const { return timedOut_; }

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!acted_) {
            if (T* dialog = qobject_cast<T*>(modal); dialog && dialog->isVisible()) {
                acted_ = true;
                act_(*dialog);
                return;
            }
        }
        if (clock_.elapsed() > limitMs_) {
            timer_.stop();
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                timedOut_ = true;
                dialog->reject();
            }
        }
    }

    std::function<void(T&)> act_;
    int limitMs_;
    QElapsedTimer clock_;
    QTimer timer_;
    bool acted_ = false;
    bool timedOut_ = false;
};

}  // namespace vx::test
