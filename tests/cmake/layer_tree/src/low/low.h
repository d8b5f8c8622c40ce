/*
 * Declares low_value() and includes nothing, so this layer depends on none.
 */
#pragma once
int low_value();
