// Entry point of the video-wall console.

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("拼接控制器"));
    label.show();
    return app.exec();
}
