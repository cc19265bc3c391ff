/*
 * Owns one cairo reference per stored picture and gives it up when the picture is replaced or the
 * cache is emptied or destroyed.
 */
#include "ui/render/stamp_cache.h"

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
    // Emptied before the insert, so the map never holds more than LIMIT.
    if (m_pictures.size() >= LIMIT)
        clear();
    auto [at, added] = m_pictures.emplace(key, picture);
    if (!added) {
        cairo_surface_destroy(at->second);
        at->second = picture;
    }
}
