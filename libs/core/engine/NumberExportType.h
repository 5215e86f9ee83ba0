#pragma once

// How NumberExport groups the numbers into files. Any other value writes nothing.
enum NumberExportType {
    // Every number in one file, in display order.
    NumberExportAll = 0,
    // Files of a fixed number of numbers, in display order.
    NumberExportByBatch = 1,
    // One file per carrier.
    NumberExportByCorp = 2,
    // One file per city or province.
    NumberExportByRegion = 3,
    // One file per number of occurrences, each distinct number once.
    NumberExportByDuplicate = 4,
    // One file per run of leading digits.
    NumberExportBySegment = 5
};
