// geocoder-fake: the map provider's city lookup on loopback for rehearsals, logging every
// request.
//   geocoder-fake [--address 127.0.0.1] [--port 27109] [--city NAME=LNG,LAT ...]
#include "geocoder_fake/geocoder_fake.h"
#include "tool_options/tool_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

// Exit codes: 2 for an unusable --city or --address, 1 when the port cannot be opened, otherwise
// that of the event loop.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Answers city lookups of the web map on a loopback address."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("address"), QStringLiteral("Loopback address."),
                      QStringLiteral("address"), QStringLiteral("127.0.0.1")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port (0: any)."),
                      QStringLiteral("port"), QStringLiteral("27109")});
    parser.addOption({QStringLiteral("city"), QStringLiteral("A city more to know."),
                      QStringLiteral("name=lng,lat")});
    vx::tools::readToolOptions(parser, app);
    vx::geofake::GeocoderFake fake;
    for (const QString& c : parser.values(QStringLiteral("city"))) {
        // "Suzhou=120.58,31.30" gives the name Suzhou, the longitude 120.58 and the latitude
        // 31.30. The numbers stay text and are not checked.
        const QString name = c.section(u'=', 0, 0);
        const QString lng = c.section(u'=', 1).section(u',', 0, 0);
        const QString lat = c.section(u'=', 1).section(u',', 1);
        if (name.isEmpty() || lng.isEmpty() || lat.isEmpty()) {
            std::fprintf(stderr, "geocoder-fake: --city needs name=lng,lat\n");
            return 2;
        }
        fake.setCity(name, {lng, lat});
    }
    const QHostAddress address(parser.value(QStringLiteral("address")));
    // Text that is no address gives a null QHostAddress, which is not loopback either and ends
    // here. listen() refuses such addresses too, but its false could not be told from a port in
    // use.
    if (!address.isLoopback()) {
        std::fprintf(stderr, "geocoder-fake: only loopback addresses\n");
        return 2;
    }
    if (!fake.listen(address, quint16(parser.value(QStringLiteral("port")).toUInt()))) {
        std::fprintf(stderr, "geocoder-fake: cannot listen\n");
        return 1;
    }
    // Printed after listen() so that url() shows the real port when 0 was given; flushed because
    // stdout to a pipe is buffered and a waiting program would not see the line.
    std::printf("geocoder-fake ready address=%s\n", qPrintable(fake.url()));
    std::fflush(stdout);
    // Connecting this late loses no request, since connections are served only once app.exec()
    // runs.
    QObject::connect(&fake, &vx::geofake::GeocoderFake::requested, [](const QString& line) {
        std::printf("geocoder-fake %s\n", line.toUtf8().constData());
        std::fflush(stdout);
    });
    return app.exec();
}
