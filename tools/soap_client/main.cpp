// soap-client: calls one operation of the console's remote-control web service and prints
// the answer envelope.
//
//   soap-client [--host H] [--port P] [--key K] OPERATION [Name=value ...]
//   soap-client [--host H] [--port P] [--key K] --file envelope.xml
//   soap-client [--host H] [--port P] [--key K] --wsdl
//
// Exit code: 0 for an answer, 1 for a SOAP fault or another HTTP status, 2 when there was
// no exchange or the arguments were wrong.

#include "remote/soap_codec.h"
#include "soap_client/soap_client.h"
#include "tool_options/tool_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

namespace {

// A wrong command line: why, the usage line and exit code 2.
int usage(const QCommandLineParser& parser, const QString& why) {
    std::fprintf(stderr, "soap-client: %s\n%s\n", qPrintable(why),
                 qPrintable(vx::tools::toolUsageLine(parser)));
    return 2;
}

}  // namespace

// Checks the options, then either fetches the service description or posts an envelope, taken from
// a file or encoded from the operation's arguments. Both ways end in one HttpResult, from which
// the output and the exit code are derived.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Calls one operation of the console's remote-control web service and prints the answer "
        "envelope.\nExit code: 0 for an answer, 1 for a SOAP fault or another HTTP status, 2 "
        "when there was no exchange or the arguments were wrong."));
    parser.addHelpOption();
    const QCommandLineOption hostOpt(QStringLiteral("host"),
                                     QStringLiteral("The console's address (127.0.0.1)."),
                                     QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOpt(QStringLiteral("port"),
                                     QStringLiteral("The web service's port (6060)."),
                                     QStringLiteral("port"), QStringLiteral("6060"));
    const QCommandLineOption keyOpt(
        QStringLiteral("key"),
        QStringLiteral("The access key (sent as X-Access-Key; also VX_REMOTE_KEY)."),
        QStringLiteral("key"));
    const QCommandLineOption fileOpt(QStringLiteral("file"),
                                     QStringLiteral("Send this request envelope as it is."),
                                     QStringLiteral("envelope.xml"));
    const QCommandLineOption wsdlOpt(QStringLiteral("wsdl"),
                                     QStringLiteral("Fetch the service description instead."));
    parser.addOptions({hostOpt, portOpt, keyOpt, fileOpt, wsdlOpt});
    // The brackets of the two syntax texts belong together: joined in the usage line they read
    // [OPERATION [Name=value ...]], which marks the whole group as optional.
    parser.addPositionalArgument(
        QStringLiteral("operation"),
        QStringLiteral("The operation to call (not with --file or --wsdl)."),
        QStringLiteral("[OPERATION"));
    parser.addPositionalArgument(QStringLiteral("values"),
                                 QStringLiteral("Its arguments, each Name=value."),
                                 QStringLiteral("[Name=value ...]]"));
    vx::tools::readToolOptions(parser, app);

    const QString host = parser.value(hostOpt);
    // The flag tells a real 0 from text that is not a number. The range is checked on the wide
    // type, because 65536 narrowed to 16 bits would become 0.
    bool portOk = false;
    const uint portNumber = parser.value(portOpt).toUInt(&portOk);
    if (!portOk || portNumber == 0 || portNumber > 65535)
        return usage(parser, QStringLiteral("--port wants a number from 1 to 65535"));
    const quint16 port = quint16(portNumber);
    // The environment supplies the key unless --key is given; an empty --key replaces it too, and
    // then the description request below carries no key header.
    QByteArray key = qgetenv("VX_REMOTE_KEY");
    if (parser.isSet(keyOpt))
        key = parser.value(keyOpt).toUtf8();
    QByteArray envelope;
    const bool wsdl = parser.isSet(wsdlOpt);
    if (parser.isSet(fileOpt)) {
        QFile f(parser.value(fileOpt));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "soap-client: cannot read %s\n", qPrintable(f.fileName()));
            return 2;
        }
        envelope = f.readAll();
    }
    QStringList values = parser.positionalArguments();
    // The first positional argument is taken out as the operation, so what remains in `values` are
    // its arguments.
    const QString operation = values.isEmpty() ? QString() : values.takeFirst();
    // These two checks demand a single kind of request: an operation excludes --file and --wsdl,
    // and without either of them it is required.
    if ((wsdl || parser.isSet(fileOpt)) && !operation.isEmpty())
        return usage(parser, QStringLiteral("an operation goes without --file and --wsdl"));
    if (!wsdl && !parser.isSet(fileOpt) && operation.isEmpty())
        return usage(parser, QStringLiteral("name an operation, --file or --wsdl"));
    // The form of the arguments is checked before any request is made; whether the names fit the
    // operation is checked further down, once its description has been found.
    for (const QString& v : values) {
        if (!v.contains(u'='))
            return usage(parser, QStringLiteral("\"%1\" is not Name=value").arg(v));
    }
    vx::tools::HttpResult r;
    // The description is a plain GET, so it is sent through httpExchange() directly and involves
    // no envelope.
    if (wsdl) {
        vx::tools::HttpCall call;
        call.host = host;
        call.port = port;
        call.method = "GET";
        call.path = "/wsdl/IVeltrixer";
        if (!key.isEmpty())
            call.headers.append({"X-Access-Key", key});
        r = vx::tools::httpExchange(call);
    } else {
        // Content read with --file is sent unchanged, without looking up an operation or checking
        // its parameters.
        if (envelope.isEmpty()) {
            const vx::remote::OperationSpec* spec = vx::remote::findOperation(operation);
            if (!spec)
                return usage(parser, QStringLiteral("unknown operation %1").arg(operation));
            // One slot per declared parameter, in the order of the declaration, whatever order the
            // command line uses. A parameter that is not named keeps its default value, and its
            // absence is not reported.
            std::vector<vx::remote::SoapValue> argv2(spec->params.size());
            for (const QString& v : values) {
                // The split is at the first equals sign, so Text=a=b gives the name Text and the
                // value a=b, and Text= gives an empty value.
                const QString name = v.section(u'=', 0, 0);
                const QString text = v.section(u'=', 1);
                bool found = false;
                for (size_t i = 0; i < spec->params.size(); ++i) {
                    if (name != QLatin1String(spec->params[i].name))
                        continue;
                    found = true;
                    // The text is stored as number, truth value and string without regard to the
                    // parameter's type. For "1" that is 1, true and "1"; for "abc" it is 0, false
                    // and "abc". If a name is repeated, the last value stays.
                    argv2[i].i = text.toInt();
                    argv2[i].b = text == QLatin1String("true") || text == QLatin1String("1");
                    argv2[i].s = text;
                }
                // Names are compared with case, so a misspelt one stops the call here instead of
                // being dropped silently.
                if (!found)
                    return usage(parser, QStringLiteral("%1 takes no argument %2").arg(operation, name));
            }
            envelope = vx::remote::encodeRequest(*spec, argv2);
        }
        r = vx::tools::soapCall(host, port, envelope, key);
    }
    // Status 0 stands for no HTTP answer at all, so there is no body to print and the reason goes
    // to stderr.
    if (r.status == 0) {
        std::fprintf(stderr, "no answer: %s\n", qPrintable(r.error));
        return 2;
    }
    // Written by length as raw bytes, so the envelope keeps its encoding. A fault's body is
    // printed as well, because the status is judged afterwards.
    std::fwrite(r.body.constData(), 1, size_t(r.body.size()), stdout);
    // Ends the output with a line break without doubling one that is already there.
    if (!r.body.endsWith('\n'))
        std::fputc('\n', stdout);
    return r.status == 200 ? 0 : 1;
}
