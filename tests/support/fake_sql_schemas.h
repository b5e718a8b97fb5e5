// Tables of a camera's SQL service as the tests know them: the white-list
// database (schema tables with a few hostile rows, vehicles, customers) and
// the record database.
#pragma once

namespace kxtest {

// Category-1 columns PlateID ... VehicleComment (Color and PlateType are
// enumerations, needAlarm is read-only), AAComment sharing VehicleComment's
// ShowIndex, a category-2 column and a row whose name is no identifier.
constexpr const char kWhiteListSchema[] =
    "create table tabdatatypeinfo (ShowIndex integer, DataType text, DataTypeName text,"
    " Type integer, DataTypeCategory integer, Enable integer, ShowList integer,"
    " DefaultNull integer, ReadOnly integer);"
    "create table tabcommondatainfo (ValueID integer, DataType text, Value text);"
    "create table tabvehicleinfo (keyIndex integer primary key, PlateID text unique,"
    " CustomerID integer, enable integer, usingTimeSeg integer, Color integer,"
    " PlateType integer, timeSeg text, timeEnable text, timeOverdue text, needAlarm integer,"
    " VehicleCode text, VehicleComment text, AAComment text);"
    "create table tabcustomerinfo (CustomerID integer primary key, Name text, Code text,"
    " CredentialsID text);"
    "insert into tabdatatypeinfo values"
    " (1, 'PlateID', 'plate', 0, 1, 1, 1, 0, 0),"
    " (2, 'enable', 'enable', 0, 1, 1, 1, 0, 0),"
    " (3, 'usingTimeSeg', 'seg', 0, 1, 1, 0, 0, 0),"
    " (4, 'Color', 'colour', 1, 1, 1, 1, 0, 0),"
    " (5, 'PlateType', 'type', 1, 1, 1, 1, 0, 0),"
    " (6, 'timeSeg', 'period', 0, 1, 1, 0, 0, 0),"
    " (7, 'timeEnable', 'from', 0, 1, 1, 0, 0, 0),"
    " (8, 'timeOverdue', 'to', 0, 1, 1, 0, 0, 0),"
    " (9, 'needAlarm', 'alarm', 0, 1, 1, 0, 0, 1),"
    " (10, 'VehicleCode', 'code', 0, 1, 1, 0, 0, 0),"
    " (11, 'VehicleComment', 'comment', 0, 1, 1, 0, 0, 0),"
    " (12, 'Name', 'name', 0, 0, 1, 1, 0, 0),"
    " (13, 'Hidden', 'hidden', 0, 2, 1, 0, 0, 0),"
    " (14, 'x); drop table tabvehicleinfo; --', 'bad', 0, 1, 1, 0, 0, 0),"
    " (11, 'AAComment', 'same index', 0, 1, 1, 0, 0, 0);"
    "insert into tabcommondatainfo values (1, 'Color', 'red'), (10, 'Color', 'dark red'),"
    " (2, 'Color', 'blue'), (1, 'Color', 'red'), (0, 'PlateType', '\xE6\x97\xA0');";

constexpr const char kRecordSchema[] =
    "create table ivs_result (id integer primary key, ivs_struct text, ivs_path text,"
    " ivs_offline integer, ivs_time integer, ivs_license text);";

}  // namespace kxtest
