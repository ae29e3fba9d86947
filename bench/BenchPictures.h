#pragma once
// The picture the question benchmarks show: a 1 MP JPEG with gradients and shapes, so that it decodes
// like a photograph rather than like a flat colour.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <string>

inline std::string Jpeg(int seed) {
    QImage image(1000, 1000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1000, 1000);
    gradient.setColorAt(0, QColor::fromHsv(seed * 70 % 360, 200, 230));
    gradient.setColorAt(1, QColor::fromHsv(seed * 70 % 360 + 40, 120, 90));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 200; ++i) {
        painter.setPen(QColor::fromHsv((i * 37 + seed * 11) % 360, 255, 200));
        painter.drawEllipse((i * 97) % 1000, (i * 53 + seed) % 1000, 40 + i % 60, 30 + i % 50);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes.toStdString();
}
