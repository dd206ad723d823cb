// A small plant in the project file form, shared by the model tests.
#pragma once

namespace zetest {

// One JSON text holds the parts of a project file so that tests can load it and look values up or
// compare what is written back. Several entries differ in one respect so that a wrong lookup
// shows: CpNumberShells is 2 among the component's own attributes and 9 among its inherited ones,
// B1 occurs as class 705 and as class 905 with flows 7 and 9, and the template of AREA    REACTION
// exists once per units_set. The number forms matter too: 12345678901234567 is odd and above 2^53,
// so a double cannot hold it exactly. Names keep their runs of spaces, and order counts in the
// round trip comparison.
inline constexpr const char* kSampleProject = R"({
  "format": "ze-project 1",
  "project": "PLANT-A",
  "scenario": "BASE",
  "areas": [
    {
      "name": "AREA    REACTION",
      "attributes": { "CpAreaLength": { "value": 120, "units": "FEET" } },
      "components": [
        {
          "name": "HE 2 FLOAT    E-101",
          "class": 1705,
          "template": "HE 2 FLOAT",
          "nozzles": true,
          "attributes": {
            "CpNumberShells": 2,
            "CpTubeLengthExtended": { "value": 20.5, "units": "FEET" },
            "CpBuriedConfiguration": "TYPE 1",
            "CpDesignPressure": "150",
            "CpCards": ["NB32    2.0 100", "LIB, one"],
            "CpTotalCost": { "value": 1500, "units": "USD", "currency": "USD" },
            "CpOddUnits": { "value": 3, "units": "A,B" },
            "CpTenth": 0.1,
            "CpTiny": 1e-7,
            "CpBig": 12345678901234567
          },
          "inherited": {
            "CpNumberShells": 9,
            "CpParentFlow": { "value": 50, "units": "LB/H" }
          },
          "bulks": [
            { "id": 7115, "attributes": {},
              "entries": [ { "name": "PIPE 1", "attributes": { "CpLength": 10 } },
                           { "name": "PIPE 2", "attributes": { "CpLength": 20 } } ] },
            { "id": 7185, "attributes": { "CpVoltageItem1": { "value": 480, "units": "V" } } }
          ],
          "ucl": [ { "name": "ENTRY 1", "attributes": { "CpCost": 5 } },
                   { "name": "ENTRY 2", "attributes": {} } ]
        },
        { "name": "PUMP CENTRIF  P-101", "class": 1205 }
      ]
    },
    { "name": "AREA    STORAGE" }
  ],
  "streams": [
    { "name": "S-101", "class": 0,
      "attributes": { "Total Mass Flow": { "value": 1000, "units": "LB/H" } },
      "inherited": { "Vapor Mass Flow": { "value": 50, "units": "LB/H" } } },
    { "name": "S-102" },
    { "name": "SIM-1", "class": 3005, "attributes": { "Type": "B1" } }
  ],
  "simulator_cases": [
    { "name": "Run1", "type": 4,
      "objects": [ { "name": "B1", "class": 705, "attributes": { "Total Mass Flow": 7 } },
                   { "name": "B1", "class": 905, "attributes": { "Total Mass Flow": 9 } } ] }
  ],
  "configurations": [
    { "class": 2229, "items": [ { "class": 2233,
        "attributes": { "UmPipeDiameterInputUnits": "INCH" } } ] },
    { "class": 2211, "attributes": { "GpPipeWallThicknessStandard": "ASME" } },
    { "class": 1805, "entries": [ { "name": "FEED",
        "attributes": { "Rate": 200, "Description": "Feed" } } ] },
    { "class": 1905, "entries": [] }
  ],
  "templates": [
    { "name": "HE 2 FLOAT",
      "slots": { "CpHeatTransferArea": { "Display Name": "Heat transfer area",
                 "Units": "SF", "Default": "100", "Min": "10", "Max": "50000",
                 "Data Length": "6" } } },
    { "class": 2298, "name": "AREA    REACTION", "units_set": "I-P",
      "slots": { "CpAreaLength": { "Units": "FEET" } } },
    { "class": 2298, "name": "AREA    REACTION", "units_set": "METRIC",
      "slots": { "CpAreaLength": { "Units": "M" } } },
    { "class": 2298, "name": "AREA    STORAGE", "slots": { "CpAreaLength": { "Units": "FEET" } } }
  ]
})";

}  // namespace zetest
