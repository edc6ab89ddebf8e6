/*
 * Reads which matrix routes and network sources the wall is showing, and later switches those
 * routes and sources back. The reading half walks the channel list of a free-input search and
 * keeps what is on the wall; the switching half has the matrix driver build commands and hands
 * their frames to the send link. A driver either builds at once into a local list or builds later
 * and answers through a callback, and both ways end in sendAll. Network sources go through a queue
 * instead, one switch after another. The links are callbacks supplied at construction; some are
 * checked before use, while search, matrixSet and send are called unchecked and must be set.
 */
#include "main/services/scene_routes.h"

#include "drivers/matrix/matrix_driver.h"
#include "foundation/services/matrix_driver.h"
#include "main/channels/channel_list.h"
#include "main/channels/free_input_search.h"
#include "main/channels/matrix_kinds.h"
#include "main/services/main_services.h"

#include <QDebug>
#include <map>

namespace vx {

// The switch has no default case, so a compiler that checks enum switches can point out a kind
// added without a mapping.
ComType sceneMatrixComType(SceneMatrixKind kind) {
    switch (kind) {
        case SceneMatrixKind::VGA:
            return ComType::ctMatrixVga;
        case SceneMatrixKind::VGA2:
            return ComType::ctMatrixVga2;
        case SceneMatrixKind::Video:
            return ComType::ctMatrixVideo;
        case SceneMatrixKind::Video2:
            return ComType::ctMatrixVideo2;
        case SceneMatrixKind::DVI:
            return ComType::ctMatrixDVI;
        case SceneMatrixKind::DVI2:
            return ComType::ctMatrixDVI2;
        case SceneMatrixKind::HDMI:
            return ComType::ctMatrixHDMI;
        case SceneMatrixKind::HDMI2:
            return ComType::ctMatrixHDMI2;
        case SceneMatrixKind::SDI:
            return ComType::ctMatrixSDI;
        case SceneMatrixKind::SDI2:
            return ComType::ctMatrixSDI2;
    }
    // Reached only by a value outside the cases above; the result is then a type that is none of
    // the matrix types.
    return ComType::ctCtrl;
}

MainSceneRoutes::MainSceneRoutes(const MainServices& services, Links links)
    : services_(services), links_(std::move(links)) {}

// A link that was not set counts as no.
bool MainSceneRoutes::useCustomInputSrc() const {
    return links_.useCustomInputSrc && links_.useCustomInputSrc();
}

// Gives input and output pairs, empty when the matrix settings are not valid. The group is
// ignored, so the answer covers whatever the search's wall holds.
std::vector<SceneRoute> MainSceneRoutes::routesOnWall(SceneMatrixKind kind, int /*group*/) {
    const ComType ct = sceneMatrixComType(kind);
    if (!links_.matrixSet(ct).valid)
        return {};
    const FreeInputSearch search = links_.search();
    std::vector<SceneRoute> out;
    if (isSecondMatrix(ct)) {
        // A cascade link: the second matrix's input on the link (its status) to the link's own
        // output, while the first matrix's input that the link feeds shows on the wall.
        const ComType firstLevel = matrixPartner(ct);
        for (const MatrixLinkStatus& link : search.matrices().matrixLinks(ct)) {
            // A link without a positive target has no output to restore. The wall check uses the
            // first matrix, because only its inputs reach the wall: link 2 counts when input 2 of
            // the first matrix is shown there.
            if (link.linkTarget > 0 && search.isMatrixInputOnWall(firstLevel, link.linkNo))
                out.push_back({link.linkTarget, link.linkState});
        }
        return out;
    }
    // Matrix input i feeds a window when an input channel fed by this matrix, with input i
    // switched onto its port, shows on the wall; the last such channel gives the port.
    const int inputs = int(search.matrices().matrixInputNames(ct).size());
    // Keyed by input, so each input yields one route and the result is sorted by input. If input 3
    // shows through channels on ports 5 and then 7, the second write wins and the route is 3 to 7.
    std::map<int, int> portOfInput;
    for (const auto& e : search.list().channels()) {
        // Inputs count from 1 up to the number of input names, so a channel with no input mapped,
        // or one beyond the list, is skipped before the matrix and wall checks.
        if (e->inMapInput < 1 || e->inMapInput > inputs || !search.isMatrixChannel(ct, e.get()) ||
            !search.wall().isChannelOnWall(e->channel, e->subChannel))
            continue;
        portOfInput[e->inMapInput] = search.matrixOutputPort(*e);
    }
    for (const auto& [input, port] : portOfInput)
        out.push_back({input, port});
    return out;
}

// Works per channel, not per source: a source shown through two channels gives two entries, so
// each channel can be switched back. An entry without an id is dropped, since the id is what the
// later switch looks up.
std::vector<SceneNetSource> MainSceneRoutes::netSourcesOnWall(int /*group*/) {
    const FreeInputSearch search = links_.search();
    std::vector<SceneNetSource> out;
    for (const auto& e : search.list().channels()) {
        if (e->isPlaceholder() || !e->isDecoderOrVNC())
            continue;
        const QString id = e->getInMapIDStr();
        if (!id.isEmpty() && search.wall().isChannelOnWall(e->channel, e->subChannel))
            out.push_back({id, e->channel, e->subChannel});
    }
    return out;
}

// Needs both a driver object and valid settings; either can exist without the other.
bool MainSceneRoutes::matrixReady(SceneMatrixKind kind) const {
    const ComType ct = sceneMatrixComType(kind);
    return matrixObj(ct) != nullptr && links_.matrixSet(ct).valid;
}

int MainSceneRoutes::portStart(SceneMatrixKind kind) const {
    return links_.matrixSet(sceneMatrixComType(kind)).comSet.portStart;
}

// Without a driver the answer is 1, so a caller that splits routes by this number still gets a
// usable step.
int MainSceneRoutes::maxSwitchesPerCommand(SceneMatrixKind kind) const {
    const matrix::MatrixDriver* driver = matrix::matrixDriver(sceneMatrixComType(kind));
    return driver ? driver->getMaxSwitchsPerCmd() : 1;
}

quint8 MainSceneRoutes::switchCode(ComType kind) const {
    return links_.switchCode ? links_.switchCode(kind) : matrixSignalKind(kind);
}

// With no frames, done is called with false before this returns, so callers must be ready for an
// immediate answer. Otherwise the send link takes over done, which may be empty.
void MainSceneRoutes::sendAll(const CmdList& list, ComType kind, std::function<void(bool)> done) {
    QByteArrayList frames;
    for (int i = 0; i < list.count(); ++i)
        frames << list.getCmd(i);
    if (frames.isEmpty()) {
        if (done)
            done(false);
        return;
    }
    links_.send(frames, kind, &answers_, std::move(done));
}

// Ends the build-later path: a failed build is logged under the given text and nothing is sent. No
// completion is passed on, so commandsSent is not called from here.
void MainSceneRoutes::sendLater(ComType kind, const MatrixResult& r, const CmdList& list,
                                const QString& what) {
    if (!r.ok()) {
        qWarning().noquote() << what << r.error;
        return;
    }
    sendAll(list, kind, {});
}

void MainSceneRoutes::switchRoute(SceneMatrixKind kind, const SceneRoute& route) {
    const ComType ct = sceneMatrixComType(kind);
    BaseMatrix* driver = matrixObj(ct);
    if (!driver)
        return;
    // The cast is needed because matrixObj gives the base type; a driver that is not a
    // MatrixDriver takes the immediate path below. The route is captured by value, as the caller's
    // reference may be gone when the callback runs.
    if (auto* later = dynamic_cast<matrix::MatrixDriver*>(driver); later && later->buildsLater()) {
        // Built off the window's thread; sent when built, after the routes asked before.
        later->addSwitchCmdsLater(
            quint8(links_.matrixSet(ct).devAddr), switchCode(ct),
            MatrixRoute{route.input, 0, route.output, 1}, &answers_,
            [this, ct, route](const MatrixResult& r, const CmdList& list) {
                sendLater(
                    ct, r, list,
                    QStringLiteral("scene route %1 -> %2").arg(route.input).arg(route.output));
            });
        return;
    }
    CmdList list;
    const MatrixResult r =
        driver->addSwitchCmds(quint8(links_.matrixSet(ct).devAddr), switchCode(ct),
                              MatrixRoute{route.input, 0, route.output, 1}, list);
    if (!r.ok()) {
        qWarning().noquote() << "scene route" << route.input << "->" << route.output << r.error;
        return;
    }
    // The driver learns whether its commands went out once they did (if it is still the one).
    sendAll(list, ct, [ct, driver](bool all) {
        // The driver is held as a raw pointer, so it is compared with the current one before it is
        // used; after a replacement the result is dropped.
        if (matrixObj(ct) == driver)
            driver->commandsSent(all);
    });
}

// Only passes the route on to be recorded; no command is built or sent.
void MainSceneRoutes::setMatrixStatus(SceneMatrixKind kind, const SceneRoute& route) {
    if (links_.setMatrixStatus)
        links_.setMatrixStatus(sceneMatrixComType(kind), route.input, route.output);
}

void MainSceneRoutes::switchRoutes(SceneMatrixKind kind, const std::vector<SceneRoute>& routes,
                                   int first, int last) {
    const ComType ct = sceneMatrixComType(kind);
    matrix::MatrixDriver* driver = matrix::matrixDriver(ct);
    if (!driver)
        return;
    // The driver takes two parallel lists, where the same index in both makes one route. Both go
    // over whole, with first and last passed on unchanged.
    std::vector<int> inputs;
    std::vector<int> outputs;
    for (const SceneRoute& r : routes) {
        inputs.push_back(r.input);
        outputs.push_back(r.output);
    }
    if (driver->buildsLater()) {
        driver->addMultiSwitchCmdsLater(
            quint8(links_.matrixSet(ct).devAddr), switchCode(ct), inputs, outputs, first, last,
            &answers_, [this, ct, first, last](const MatrixResult& r, const CmdList& list) {
                sendLater(ct, r, list, QStringLiteral("scene routes %1..%2").arg(first).arg(last));
            });
        return;
    }
    CmdList list;
    const MatrixResult r = driver->addMultiSwitchCmds(
        quint8(links_.matrixSet(ct).devAddr), switchCode(ct), inputs, outputs, first, last, list);
    if (!r.ok()) {
        qWarning().noquote() << "scene routes" << first << ".." << last << r.error;
        return;
    }
    // An empty command list also ends here, with all false, before switchRoutes returns.
    sendAll(list, ct, [ct, driver](bool all) {
        if (matrix::matrixDriver(ct) == driver)
            driver->commandsSent(all);
    });
}

// True means the switch was queued, not that it succeeded; the outcome comes later through
// netSourceSwitched. On false nothing was queued and that link is not called. The channel is
// looked up at sub-channel 0, while the source's own sub-channel goes into the switch.
bool MainSceneRoutes::switchNetSource(const SceneNetSource& source) {
    const FreeInputSearch search = links_.search();
    const ChannelData* input = search.list().findChannel(source.channel, 0);
    if (!input || !input->isDecoderOrVNC())
        return false;
    const MainServices* services = &services_;
    SourceSwitchQueue::Switch start;
    // Decoder sources are tried first, so an id known to both lookups is switched as a decoder
    // source. The queued start holds its own copy of the source and a pointer to the services,
    // which must still exist when its turn comes.
    if (services_.decoderSources->findSource(source.sourceId)) {
        start = [services, source](std::function<void(bool)> done) {
            services->sourceSwitching->switchDecSourceLater(source.sourceId, source.channel, false,
                                                            source.subChannel, std::move(done));
        };
    } else if (services_.sourceSwitching->findVNCClient(source.sourceId)) {
        start = [services, source](std::function<void(bool)> done) {
            services->sourceSwitching->switchVNCSourceLater(source.sourceId, source.channel,
                                                            source.subChannel, std::move(done));
        };
    } else {
        return false;
    }
    // A card answers later (on the card worker): the next switch waits for it, so the frames
    // go out in the scene's order.
    netSwitches_.add(std::move(start), [this, source](bool ok) {
        // Failures are reported here as well, with ok false, so the receiver has to check it.
        if (links_.netSourceSwitched)
            links_.netSourceSwitched(source, ok);
    });
    return true;
}

}  // namespace vx
