#pragma once
// The box dialogs against the codec emulator: an environment pointed at it, with a
// pass-through link into it, and prompts answered and recorded.

#include "codecs/boxes/box_worker.h"
#include "codecs/codec_emulator_fixture.h"
#include "foundation/ui/prompt.h"

#include <QTest>

namespace vx::codecs::test {

class BoxDialogTest : public CodecEmulatorTest {
protected:
    void SetUp() override {
        CodecEmulatorTest::SetUp();
        previous = setPromptService(std::make_shared<FunctionPromptService>(
            [this](const PromptRequest& r) {
                shown << r.text;
                return answerYes ? PromptButton::Yes : PromptButton::No;
            }));
    }
    void TearDown() override { setPromptService(previous); }

    BoxEnv env() {
        BoxEnv e;
        e.passThrough = link.get();
        e.httpPort = run->port();
        e.connectTimeoutMs = kAnsweredConnectMs;
        e.readTimeoutMs = kAnsweredReadMs;
        e.isAdmin = [this] { return admin; };
        return e;
    }
    static BoxTarget http(const QString& ip = kCodecA) { return {ip, 0, 1, true}; }
    // Codec A through the controller's slot 1 on the given port.
    static BoxTarget controller(int port = 1) { return {kCodecA, 1, port, false}; }

    static bool idle(BoxWorker& w) {
        return QTest::qWaitFor([&w] { return !w.busy(); }, 60000);
    }

    bool admin = true;
    bool answerYes = true;
    QStringList shown;
    std::shared_ptr<PromptService> previous;
};

}  // namespace vx::codecs::test
