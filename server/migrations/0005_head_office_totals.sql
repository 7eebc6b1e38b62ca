-- Tarvola head office database, version 5: running totals of the
-- weighings, so that the head office's figures over every weighing of all
-- stations or of one (the dashboard's totals and rankings, the names the list
-- offers, the list's result line when no date bounds it) read a few rows
-- instead of the whole table.
--
-- - weighing_station_totals (station_code, status_class): number of
--   weighings, sum of their net weights (a missing one adds nothing), number
--   and sum of the refractions above zero;
-- - weighing_station_product_totals (station_code, status_class,
--   product_name) and weighing_station_farmer_totals (station_code,
--   status_class, farmer_name): number, sum of net weights and, for the
--   completed weighings, the smallest id (the first weighing received of
--   that group, which orders equal totals). A missing name is kept as ''.
--
-- status_class is 1 for 'completed', 2 for 'cancelled' and 0 for every other
-- text (in progress). A group with no weighing left has no row. Sums of
-- weights are kept by adding and subtracting: exact for weights that are
-- whole or half kilograms; others may differ from a fresh sum in their last
-- binary digits.
--
-- Triggers on weighings keep them inside the statement that changed the row,
-- so the totals commit or roll back with it. Every change goes through
-- INSERT ... ON CONFLICT DO UPDATE or an UPDATE of the totals row, which
-- holds that row's lock until the end of the transaction: stations pushing
-- at once never lose a change. A station writes only its own station's
-- totals rows, so two stations never wait on each other. The trigger runs
-- with its owner's rights: stations may not touch the totals themselves.

CREATE FUNCTION tarvola_status_class(status text) RETURNS smallint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT (CASE status WHEN 'completed' THEN 1 WHEN 'cancelled' THEN 2 ELSE 0 END)::smallint
$$;

CREATE TABLE weighing_station_totals (
    station_code text NOT NULL,
    status_class smallint NOT NULL,
    weighings bigint NOT NULL,
    net_weight double precision NOT NULL,
    refractions bigint NOT NULL,
    refraction_sum double precision NOT NULL,
    PRIMARY KEY (station_code, status_class)
);

CREATE TABLE weighing_station_product_totals (
    station_code text NOT NULL,
    status_class smallint NOT NULL,
    product_name text NOT NULL,
    weighings bigint NOT NULL,
    net_weight double precision NOT NULL,
    first_id bigint,
    PRIMARY KEY (station_code, status_class, product_name)
);

CREATE TABLE weighing_station_farmer_totals (
    station_code text NOT NULL,
    status_class smallint NOT NULL,
    farmer_name text NOT NULL,
    weighings bigint NOT NULL,
    net_weight double precision NOT NULL,
    first_id bigint,
    PRIMARY KEY (station_code, status_class, farmer_name)
);

-- The totals of the rows already stored, as the triggers would have made
-- them.
INSERT INTO weighing_station_totals
    SELECT station_code, tarvola_status_class(status), count(*), coalesce(sum(net_weight), 0),
           count(*) FILTER (WHERE refraction > 0), coalesce(sum(refraction) FILTER (WHERE refraction > 0), 0)
    FROM weighings GROUP BY 1, 2;
INSERT INTO weighing_station_product_totals
    SELECT station_code, tarvola_status_class(status), coalesce(product_name, ''), count(*),
           coalesce(sum(net_weight), 0), min(id) FILTER (WHERE status = 'completed')
    FROM weighings GROUP BY 1, 2, 3;
INSERT INTO weighing_station_farmer_totals
    SELECT station_code, tarvola_status_class(status), coalesce(farmer_name, ''), count(*),
           coalesce(sum(net_weight), 0), min(id) FILTER (WHERE status = 'completed')
    FROM weighings GROUP BY 1, 2, 3;

CREATE FUNCTION tarvola_keep_weighing_totals() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public AS $$
DECLARE
    old_class smallint;
    new_class smallint;
    first bigint;
BEGIN
    IF TG_OP IN ('UPDATE', 'DELETE') THEN
        old_class := public.tarvola_status_class(OLD.status);
        UPDATE public.weighing_station_totals t
           SET weighings = t.weighings - 1,
               net_weight = t.net_weight - coalesce(OLD.net_weight, 0),
               refractions = t.refractions - (CASE WHEN OLD.refraction > 0 THEN 1 ELSE 0 END),
               refraction_sum = t.refraction_sum - (CASE WHEN OLD.refraction > 0 THEN OLD.refraction ELSE 0 END)
         WHERE t.station_code = OLD.station_code AND t.status_class = old_class;
        DELETE FROM public.weighing_station_totals t
         WHERE t.station_code = OLD.station_code AND t.status_class = old_class AND t.weighings <= 0;

        -- When the row was the first of its group, the next one is looked up
        -- once the totals row is locked (a statement of its own, so that it
        -- sees every change committed before the lock was granted).
        UPDATE public.weighing_station_product_totals t
           SET weighings = t.weighings - 1, net_weight = t.net_weight - coalesce(OLD.net_weight, 0)
         WHERE t.station_code = OLD.station_code AND t.status_class = old_class
           AND t.product_name = coalesce(OLD.product_name, '')
        RETURNING t.first_id INTO first;
        IF first = OLD.id THEN
            UPDATE public.weighing_station_product_totals t
               SET first_id = (SELECT min(w.id) FROM public.weighings w
                                WHERE w.station_code = OLD.station_code AND w.status = 'completed'
                                  AND coalesce(w.product_name, '') = t.product_name)
             WHERE t.station_code = OLD.station_code AND t.status_class = old_class
               AND t.product_name = coalesce(OLD.product_name, '');
        END IF;
        DELETE FROM public.weighing_station_product_totals t
         WHERE t.station_code = OLD.station_code AND t.status_class = old_class
           AND t.product_name = coalesce(OLD.product_name, '') AND t.weighings <= 0;

        UPDATE public.weighing_station_farmer_totals t
           SET weighings = t.weighings - 1, net_weight = t.net_weight - coalesce(OLD.net_weight, 0)
         WHERE t.station_code = OLD.station_code AND t.status_class = old_class
           AND t.farmer_name = coalesce(OLD.farmer_name, '')
        RETURNING t.first_id INTO first;
        IF first = OLD.id THEN
            UPDATE public.weighing_station_farmer_totals t
               SET first_id = (SELECT min(w.id) FROM public.weighings w
                                WHERE w.station_code = OLD.station_code AND w.status = 'completed'
                                  AND coalesce(w.farmer_name, '') = t.farmer_name)
             WHERE t.station_code = OLD.station_code AND t.status_class = old_class
               AND t.farmer_name = coalesce(OLD.farmer_name, '');
        END IF;
        DELETE FROM public.weighing_station_farmer_totals t
         WHERE t.station_code = OLD.station_code AND t.status_class = old_class
           AND t.farmer_name = coalesce(OLD.farmer_name, '') AND t.weighings <= 0;
    END IF;

    IF TG_OP IN ('UPDATE', 'INSERT') THEN
        new_class := public.tarvola_status_class(NEW.status);
        INSERT INTO public.weighing_station_totals AS t
            VALUES (NEW.station_code, new_class, 1, coalesce(NEW.net_weight, 0),
                    CASE WHEN NEW.refraction > 0 THEN 1 ELSE 0 END,
                    CASE WHEN NEW.refraction > 0 THEN NEW.refraction ELSE 0 END)
            ON CONFLICT (station_code, status_class) DO UPDATE
            SET weighings = t.weighings + 1, net_weight = t.net_weight + excluded.net_weight,
                refractions = t.refractions + excluded.refractions,
                refraction_sum = t.refraction_sum + excluded.refraction_sum;
        INSERT INTO public.weighing_station_product_totals AS t
            VALUES (NEW.station_code, new_class, coalesce(NEW.product_name, ''), 1, coalesce(NEW.net_weight, 0),
                    CASE WHEN new_class = 1 THEN NEW.id END)
            ON CONFLICT (station_code, status_class, product_name) DO UPDATE
            SET weighings = t.weighings + 1, net_weight = t.net_weight + excluded.net_weight,
                first_id = least(t.first_id, excluded.first_id);
        INSERT INTO public.weighing_station_farmer_totals AS t
            VALUES (NEW.station_code, new_class, coalesce(NEW.farmer_name, ''), 1, coalesce(NEW.net_weight, 0),
                    CASE WHEN new_class = 1 THEN NEW.id END)
            ON CONFLICT (station_code, status_class, farmer_name) DO UPDATE
            SET weighings = t.weighings + 1, net_weight = t.net_weight + excluded.net_weight,
                first_id = least(t.first_id, excluded.first_id);
    END IF;
    RETURN NULL;
END
$$;
REVOKE ALL ON FUNCTION tarvola_keep_weighing_totals() FROM PUBLIC;

CREATE TRIGGER weighings_totals_insert_delete AFTER INSERT OR DELETE ON weighings
    FOR EACH ROW EXECUTE FUNCTION tarvola_keep_weighing_totals();
-- An update that changes none of the summed columns leaves the totals as
-- they are (and adds no rounding to their sums).
CREATE TRIGGER weighings_totals_update
    AFTER UPDATE OF id, station_code, status, net_weight, refraction, product_name, farmer_name ON weighings
    FOR EACH ROW
    WHEN (OLD.id IS DISTINCT FROM NEW.id OR OLD.station_code IS DISTINCT FROM NEW.station_code
          OR OLD.status IS DISTINCT FROM NEW.status OR OLD.net_weight IS DISTINCT FROM NEW.net_weight
          OR OLD.refraction IS DISTINCT FROM NEW.refraction OR OLD.product_name IS DISTINCT FROM NEW.product_name
          OR OLD.farmer_name IS DISTINCT FROM NEW.farmer_name)
    EXECUTE FUNCTION tarvola_keep_weighing_totals();

-- Read by the head office; no station has any right on them.
REVOKE ALL ON weighing_station_totals, weighing_station_product_totals, weighing_station_farmer_totals FROM PUBLIC;
GRANT SELECT ON weighing_station_totals, weighing_station_product_totals, weighing_station_farmer_totals
    TO tarvola_head_office;
