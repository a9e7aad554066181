#pragma once
#include <mutex>
#include <optional>
#include <string>

// One item of downloadable content, named by its product id. The record
// travels through the whole store; its fields are filled by the product step
// and read from other threads, so each access is locked.
class VDRProduct {
public:
    VDRProduct() = default;
    VDRProduct(const VDRProduct&) = delete;
    VDRProduct& operator=(const VDRProduct&) = delete;

    std::optional<std::string> productId() const;
    void setProductId(std::optional<std::string> value);
    std::optional<std::string> title() const;
    void setTitle(std::optional<std::string> value);
    std::optional<std::string> description() const;
    void setDescription(std::optional<std::string> value);
    std::optional<std::string> price() const;
    void setPrice(std::optional<std::string> value);
    std::optional<std::string> previewImageUrl() const;
    void setPreviewImageUrl(std::optional<std::string> value);

private:
    mutable std::mutex _mutex;
    std::optional<std::string> _productId;
    std::optional<std::string> _title;
    std::optional<std::string> _description;
    std::optional<std::string> _price;
    std::optional<std::string> _previewImageUrl;
};
