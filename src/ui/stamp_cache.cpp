/*
 * Keeps cairo surfaces by key, owning one reference to each, and copies pixels between image
 * surfaces. keep() takes over the caller's reference, while find() lends a pointer that a later
 * keep() or clear() may release.
 */
#include "ui/stamp_cache.h"

#include <cstring>

StampCache::~StampCache() {
    clear();
}

void StampCache::clear() {
    for (auto& [key, picture] : m_pictures)
        cairo_surface_destroy(picture);
    m_pictures.clear();
}

cairo_surface_t* StampCache::find(const std::string& key) const {
    const auto found = m_pictures.find(key);
    return found == m_pictures.end() ? nullptr : found->second;
}

void StampCache::keep(const std::string& key, cairo_surface_t* picture) {
    // Checked before the insert, so a full cache is emptied whole and the newest picture stays.
    if (m_pictures.size() >= LIMIT)
        clear();
    auto [at, added] = m_pictures.emplace(key, picture);
    if (!added) {
        cairo_surface_destroy(at->second);
        at->second = picture;
    }
}

bool StampCache::copy(cairo_surface_t* picture, cairo_surface_t* image, int x, int y) {
    const int w = cairo_image_surface_get_width(picture);
    const int h = cairo_image_surface_get_height(picture);
    if (x < 0 || y < 0 || x + w > cairo_image_surface_get_width(image) ||
        y + h > cairo_image_surface_get_height(image) ||
        cairo_image_surface_get_format(picture) != cairo_image_surface_get_format(image))
        return false;
    // The pixels are written directly, so cairo must finish pending drawing first and be told of
    // the change afterwards.
    cairo_surface_flush(image);
    unsigned char* to = cairo_image_surface_get_data(image);
    const unsigned char* from = cairo_image_surface_get_data(picture);
    if (!to || !from)
        return false;
    const int to_stride = cairo_image_surface_get_stride(image);
    const int from_stride = cairo_image_surface_get_stride(picture);
    // Row by row, as the strides may differ; with x 10, y 2 and a stride of 400 the first byte
    // written is 2 * 400 + 10 * 4 = 840.
    for (int row = 0; row < h; ++row)
        std::memcpy(to + (y + row) * to_stride + x * 4, from + row * from_stride,
                    static_cast<size_t>(w) * 4);
    cairo_surface_mark_dirty_rectangle(image, x, y, w, h);
    return true;
}
