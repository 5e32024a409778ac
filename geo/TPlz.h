#pragma once

// One record of the coordinate table: plain data stored by value in a TDynaArray, so a new
// record is three null pointers. Each field is a null-terminated UTF-16 string from
// strpwcopy that the table owns and releases before it is cleared.
struct TPlz
{
    char16_t *plz; // one postal code, never empty
    char16_t *lat; // latitude exactly as the country file spells it, never empty
    char16_t *lon; // longitude, likewise
};
