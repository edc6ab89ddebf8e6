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

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

namespace {

int usage() {
    std::fputs("usage: soap-client [--host H] [--port P] [--key K] "
               "(OPERATION [Name=value ...] | --file envelope.xml | --wsdl)\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 6060;
    QByteArray key = qgetenv("VX_REMOTE_KEY");
    QByteArray envelope;
    bool wsdl = false;
    QString operation;
    QStringList values;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasNext = i + 1 < args.size();
        if (a == QLatin1String("--host") && hasNext) {
            host = args[++i];
        } else if (a == QLatin1String("--port") && hasNext) {
            port = quint16(args[++i].toUInt());
        } else if (a == QLatin1String("--key") && hasNext) {
            key = args[++i].toUtf8();
        } else if (a == QLatin1String("--file") && hasNext) {
            QFile f(args[++i]);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(f.fileName()));
                return 2;
            }
            envelope = f.readAll();
        } else if (a == QLatin1String("--wsdl")) {
            wsdl = true;
        } else if (operation.isEmpty() && !a.startsWith(QLatin1String("--"))) {
            operation = a;
        } else if (!operation.isEmpty() && a.contains(u'=')) {
            values.append(a);
        } else {
            return usage();
        }
    }
    vx::tools::HttpResult r;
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
        if (envelope.isEmpty()) {
            const vx::remote::OperationSpec* spec = vx::remote::findOperation(operation);
            if (!spec) {
                std::fprintf(stderr, "unknown operation %s\n", qPrintable(operation));
                return usage();
            }
            std::vector<vx::remote::SoapValue> argv2(spec->params.size());
            for (const QString& v : values) {
                const QString name = v.section(u'=', 0, 0);
                const QString text = v.section(u'=', 1);
                bool found = false;
                for (size_t i = 0; i < spec->params.size(); ++i) {
                    if (name != QLatin1String(spec->params[i].name))
                        continue;
                    found = true;
                    argv2[i].i = text.toInt();
                    argv2[i].b = text == QLatin1String("true") || text == QLatin1String("1");
                    argv2[i].s = text;
                }
                if (!found) {
                    std::fprintf(stderr, "%s takes no argument %s\n", qPrintable(operation),
                                 qPrintable(name));
                    return usage();
                }
            }
            envelope = vx::remote::encodeRequest(*spec, argv2);
        }
        r = vx::tools::soapCall(host, port, envelope, key);
    }
    if (r.status == 0) {
        std::fprintf(stderr, "no answer: %s\n", qPrintable(r.error));
        return 2;
    }
    std::fwrite(r.body.constData(), 1, size_t(r.body.size()), stdout);
    if (!r.body.endsWith('\n'))
        std::fputc('\n', stdout);
    return r.status == 200 ? 0 : 1;
}
