-- Tarvola head office database, version 2: what the head office reads about
-- all its stations, as views over the rows the stations sent. Views run with
-- their owner's rights, so only the head office's role is given them.

-- One row per station and day of first weighing: deliveries, completed ones,
-- voided ones, weights and the amount due (refracted weight when there is
-- one, else net weight, times the unit price copied at the first weighing).
CREATE VIEW station_daily_totals AS
    SELECT station_code,
           (weighing_date1 AT TIME ZONE 'UTC')::date AS day,
           count(*) AS weighings,
           count(*) FILTER (WHERE status = 'completed') AS completed,
           count(*) FILTER (WHERE status = 'cancelled') AS cancelled,
           coalesce(sum(net_weight) FILTER (WHERE status = 'completed'), 0) AS net_weight,
           coalesce(sum(coalesce(refracted_weight, net_weight)) FILTER (WHERE status = 'completed'), 0)
               AS paid_weight,
           coalesce(sum(coalesce(refracted_weight, net_weight) * product_price)
                        FILTER (WHERE status = 'completed'), 0) AS amount
    FROM weighings
    GROUP BY station_code, (weighing_date1 AT TIME ZONE 'UTC')::date;

-- When each station last sent something, and what it holds in progress.
CREATE VIEW station_activity AS
    SELECT s.code AS station_code,
           max(w.received_at) AS last_received,
           count(w.id) FILTER (WHERE w.status = 'in_progress') AS in_progress
    FROM stations s LEFT JOIN weighings w ON w.station_code = s.code
    GROUP BY s.code;

GRANT SELECT ON station_daily_totals, station_activity TO tarvola_head_office;
