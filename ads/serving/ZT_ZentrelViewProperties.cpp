/*
 * Builds the banner's controller along with its record, so a new record starts with one.
 */
#include "ads/serving/ZT_ZentrelViewProperties.h"

#include "ads/serving/ZT_ZentrelViewController.h"

ZT_ZentrelViewProperties::ZT_ZentrelViewProperties(const std::shared_ptr<ZentrelView>& zentrelView)
    : _zentrelViewController(std::make_shared<ZT_ZentrelViewController>(zentrelView)) {}
