// Internal records of the white-list store over the camera's SQL service.
// Texts are GB2312 (the caller's side); an empty value text stands for NULL.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "session/wlist/time_texts.h"

namespace kxsdk {
namespace wlist {

// Refusals of the statement layer (ok false with this err).
constexpr int kPlateAlreadyStored = 1;
constexpr int kImportRowWithoutPlate = 6;

// One row of tabdatatypeinfo: a column of tabvehicleinfo (category 1) or
// tabcustomerinfo (category 0); Type 1 is an enumeration column.
struct data_type_info_t {
    int ShowIndex = 0;
    tstring DataType;
    tstring DataTypeName;
    int Type = 0;
    int DataTypeCategory = 0;
    int Enable = 0;
    int ShowList = 0;
    int DefaultNull = 0;
    int ReadOnly = 0;
};

// One stored record: its id and one text per column, by column name.
struct data_info_t {
    int id = -1;
    std::map<tstring, tstring> values;
};

// id: the owning customer's CustomerID, -1 when none is known.
struct vehicle_info_t : data_info_t {};

struct search_constraint_t {
    tstring key;
    tstring value;
};

// 0: a column contains the value, terms joined by or; else equal, joined by and.
using SEARCH_TYPE = int;

// type 0: the first row, 2: count rows from start, else all rows. valid is
// false for type 2 without a range.
struct limit_t {
    int type = 1;
    int start = 0;
    int count = 0;
    bool valid = true;
};

// first 1: ascending, else descending; second: the column, empty = default order.
using sort_t = std::pair<int, tstring>;

}  // namespace wlist
}  // namespace kxsdk
