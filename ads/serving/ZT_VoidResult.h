#pragma once

// The result class of requests whose answer body is not read.
class ZT_VoidResult {};
