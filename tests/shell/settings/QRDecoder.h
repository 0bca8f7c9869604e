/*
 * Lets tests read back the QR codes in a rendered image by handing its grey pixels to zbar. An
 * image without a readable code gives an empty list.
 */
#pragma once

#include <zbar.h>

#include <QImage>
#include <string>
#include <vector>

namespace qm::test {

// Every QR code zbar finds in the image, as text.
inline std::vector<std::string> decodeQRCodes(const QImage& image) {
    using namespace zbar;  // its C interface, declared in that namespace for C++
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    std::vector<unsigned char> pixels;
    pixels.reserve(std::size_t(gray.width()) * std::size_t(gray.height()));
    // QImage pads each row to a multiple of four bytes, while zbar expects packed ones. A row 30
    // pixels wide takes 32 bytes, so only the first 30 are copied.
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* line = gray.constScanLine(y);
        pixels.insert(pixels.end(), line, line + gray.width());
    }
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* frame = zbar_image_create();
    zbar_image_set_format(frame, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(frame, unsigned(gray.width()), unsigned(gray.height()));
    // With no cleanup handler the buffer stays ours, so pixels must live until the frame is
    // destroyed.
    zbar_image_set_data(frame, pixels.data(), pixels.size(), nullptr);
    std::vector<std::string> found;
    if (zbar_scan_image(scanner, frame) > 0) {
        for (const zbar_symbol_t* symbol = zbar_image_first_symbol(frame); symbol;
             symbol = zbar_symbol_next(symbol))
            found.emplace_back(zbar_symbol_get_data(symbol));
    }
    // The symbols belong to the frame, so their text was copied into strings before this.
    zbar_image_destroy(frame);
    zbar_image_scanner_destroy(scanner);
    return found;
}

}  // namespace qm::test
