-- Tarvola head office database, version 3: the indexes of the head office's
-- reports over every station's weighings.

-- The weighings list, newest reference date (the second weighing's, else the
-- first's) first, the undated last, equal dates by id: a page reads its rows
-- from the index in order and stops, for all stations or for one.
CREATE INDEX weighings_reference ON weighings
    ((coalesce(weighing_date2, weighing_date1)) DESC NULLS LAST, id);
CREATE INDEX weighings_station_reference ON weighings
    (station_code, (coalesce(weighing_date2, weighing_date1)) DESC NULLS LAST, id);

-- The dashboard's periods and the home screen's day: completed weighings by
-- their second weighing's date.
CREATE INDEX weighings_completed_date2 ON weighings (weighing_date2) WHERE status = 'completed';
