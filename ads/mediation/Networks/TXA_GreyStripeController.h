#pragma once
#include "ads/mediation/Controllers/TXAAdNetworkController.h"

// An adapter of a network that no instruction reaches: it adds nothing to the base.
class TXA_GreyStripeController : public TXAAdNetworkController {};
