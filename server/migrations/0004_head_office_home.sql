-- Tarvola head office database, version 4: the weighings still in progress,
-- newest first weighing first, for the head office's home screen (its
-- count and its list read these few rows, not the whole table).
CREATE INDEX weighings_in_progress ON weighings (weighing_date1 DESC NULLS LAST, id)
    WHERE status NOT IN ('completed', 'cancelled');
