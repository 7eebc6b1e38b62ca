-- Tarvola head office database, version 1.
--
-- Every station writes its weighings and the farmers it created under its
-- own code (row-level security, below); the head office sets the products,
-- their prices and the containers that every station receives. The tables
-- keep the station's own columns and names, keyed by (station_code,
-- local_id), plus `local_revision`: the station's change counter of the
-- row, so that a copy is only ever replaced by a newer one.

CREATE TABLE stations (
    code text PRIMARY KEY CHECK (code ~ '^[A-Za-z0-9_]{1,32}$'),
    role_name text NOT NULL UNIQUE,
    created_at timestamptz NOT NULL DEFAULT now()
);

-- One change number for every catalogue row that stations receive: a
-- station asks for the rows whose number is above the last one it saw.
CREATE SEQUENCE catalogue_change_seq;

CREATE FUNCTION tarvola_stamp_change() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    NEW.change_seq := nextval('catalogue_change_seq');
    NEW.updated_at := now();
    RETURN NEW;
END
$$;

-- The digits of a phone number, when there are at least eight of them: the
-- key under which one farmer is one person across stations. Spaces, dots,
-- dashes and a leading "+" do not count.
CREATE FUNCTION tarvola_phone_key(phone text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN length(d) >= 8 THEN d END
    FROM (SELECT regexp_replace(coalesce(phone, ''), '[^0-9]', '', 'g') AS d) AS digits
$$;

CREATE TABLE products (
    id bigserial PRIMARY KEY,
    name text NOT NULL,
    code text,
    unit_price double precision CHECK (unit_price IS NULL OR unit_price >= 0),
    unit text NOT NULL DEFAULT 'kg',
    is_active boolean NOT NULL DEFAULT true,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    change_seq bigint NOT NULL DEFAULT nextval('catalogue_change_seq')
);
CREATE INDEX products_change_seq ON products (change_seq);
CREATE TRIGGER products_stamp BEFORE UPDATE ON products
    FOR EACH ROW EXECUTE FUNCTION tarvola_stamp_change();

-- Every price a product has had, and from when.
CREATE TABLE product_prices (
    id bigserial PRIMARY KEY,
    product_id bigint NOT NULL REFERENCES products (id),
    unit_price double precision,
    valid_from timestamptz NOT NULL DEFAULT now(),
    set_by text NOT NULL DEFAULT current_user
);
CREATE INDEX product_prices_product ON product_prices (product_id, valid_from);

CREATE FUNCTION tarvola_record_price() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'INSERT' OR NEW.unit_price IS DISTINCT FROM OLD.unit_price THEN
        INSERT INTO product_prices (product_id, unit_price) VALUES (NEW.id, NEW.unit_price);
    END IF;
    RETURN NULL;
END
$$;
CREATE TRIGGER products_price_history AFTER INSERT OR UPDATE OF unit_price ON products
    FOR EACH ROW EXECUTE FUNCTION tarvola_record_price();

CREATE TABLE containers (
    id bigserial PRIMARY KEY,
    name text NOT NULL,
    description text,
    tare_weight double precision NOT NULL DEFAULT 0,
    is_active boolean NOT NULL DEFAULT true,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    change_seq bigint NOT NULL DEFAULT nextval('catalogue_change_seq')
);
CREATE INDEX containers_change_seq ON containers (change_seq);
CREATE TRIGGER containers_stamp BEFORE UPDATE ON containers
    FOR EACH ROW EXECUTE FUNCTION tarvola_stamp_change();

-- Farmers: created by the head office (no station) or by a station (its
-- code and its own id).
CREATE TABLE farmers (
    id bigserial PRIMARY KEY,
    station_code text REFERENCES stations (code),
    local_id bigint,
    local_revision bigint NOT NULL DEFAULT 0,
    name text NOT NULL,
    phone text,
    phone_key text GENERATED ALWAYS AS (tarvola_phone_key(phone)) STORED,
    address text,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    change_seq bigint NOT NULL DEFAULT nextval('catalogue_change_seq'),
    UNIQUE (station_code, local_id),
    CHECK ((station_code IS NULL) = (local_id IS NULL))
);
CREATE INDEX farmers_change_seq ON farmers (change_seq);
CREATE INDEX farmers_phone_key ON farmers (phone_key) WHERE phone_key IS NOT NULL;
CREATE TRIGGER farmers_stamp BEFORE UPDATE ON farmers
    FOR EACH ROW EXECUTE FUNCTION tarvola_stamp_change();

-- The registry as stations receive it: one row per person. Farmers that
-- share a phone key are one farmer, represented by the head office's row
-- when there is one, else by the first one created; farmers without a
-- usable phone number are each their own.
CREATE VIEW farmer_registry WITH (security_barrier) AS
    SELECT DISTINCT ON (coalesce(f.phone_key, 'id:' || f.id))
           f.id, f.name, f.phone, f.phone_key, f.address, f.station_code, f.local_id,
           (SELECT max(o.change_seq) FROM farmers o
             WHERE o.id = f.id OR (f.phone_key IS NOT NULL AND o.phone_key = f.phone_key)) AS change_seq
    FROM farmers f
    ORDER BY coalesce(f.phone_key, 'id:' || f.id), (f.station_code IS NOT NULL), f.id;

CREATE TABLE weighings (
    id bigserial PRIMARY KEY,
    station_code text NOT NULL REFERENCES stations (code),
    local_id bigint NOT NULL,
    local_revision bigint NOT NULL,
    weighing_code text NOT NULL,
    weighing_date1 timestamptz,
    weight1 double precision,
    weighing_date2 timestamptz,
    weight2 double precision,
    net_weight double precision,
    refraction double precision,
    refracted_weight double precision,
    movement text,
    origin text,
    representative text,
    transporter text,
    container text,
    license_plate text,
    document_reference text,
    farmer_id bigint,          -- the station's own farmer id
    farmer_remote_id bigint,   -- the farmer's row here, when the station knew it
    farmer_name text,
    farmer_phone text,
    user_id bigint,            -- the station's own user id
    user_name text,
    product_id bigint,         -- the station's own product id
    product_remote_id bigint,  -- the product's row here, for products received from the head office
    product_name text,
    product_price double precision,
    status text NOT NULL,
    cancellation_reason text,
    cancelled_by bigint,       -- the station's own user id
    cancelled_at timestamptz,
    custom_fields text,
    created_at timestamptz,
    updated_at timestamptz,
    received_at timestamptz NOT NULL DEFAULT now(),
    UNIQUE (station_code, local_id)
);
CREATE INDEX weighings_station_date ON weighings (station_code, weighing_date1);
CREATE INDEX weighings_date ON weighings (weighing_date1);

-- The station whose login role is `role`, or NULL. Runs with its owner's
-- rights, so stations need no right on the table of stations.
CREATE FUNCTION tarvola_station_of(role name) RETURNS text
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, public AS $$
    SELECT code FROM public.stations WHERE role_name = role
$$;

-- The station of the signed-in role, or NULL for any other role.
CREATE FUNCTION tarvola_current_station() RETURNS text LANGUAGE sql STABLE AS $$
    SELECT tarvola_station_of(current_user)
$$;

-- Group roles: every station's login role is a member of tarvola_station;
-- the head office's people are members of tarvola_head_office. Roles are
-- shared by every database of the server, so they may exist already.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'tarvola_station') THEN
        CREATE ROLE tarvola_station NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'tarvola_head_office') THEN
        CREATE ROLE tarvola_head_office NOLOGIN;
    END IF;
END
$$;

REVOKE ALL ON ALL TABLES IN SCHEMA public FROM PUBLIC;
REVOKE ALL ON FUNCTION tarvola_station_of(name), tarvola_current_station() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION tarvola_station_of(name), tarvola_current_station() TO tarvola_station, tarvola_head_office;
GRANT USAGE ON SCHEMA public TO tarvola_station, tarvola_head_office;

-- Shared catalogues: read by stations, written by the head office.
GRANT SELECT ON products, containers, product_prices, farmer_registry TO tarvola_station;
GRANT SELECT, INSERT, UPDATE ON products, containers, farmers TO tarvola_head_office;
GRANT SELECT ON product_prices, farmer_registry, weighings, stations TO tarvola_head_office;
GRANT USAGE ON SEQUENCE catalogue_change_seq, products_id_seq, containers_id_seq, farmers_id_seq,
    product_prices_id_seq TO tarvola_head_office;
GRANT USAGE ON SEQUENCE catalogue_change_seq, farmers_id_seq, weighings_id_seq TO tarvola_station;

-- A station writes only its own rows. An INSERT ... ON CONFLICT DO UPDATE
-- that meets another station's row fails on the UPDATE policy: the server
-- itself refuses, whatever the program sends.
GRANT SELECT, INSERT, UPDATE ON weighings, farmers TO tarvola_station;
ALTER TABLE weighings ENABLE ROW LEVEL SECURITY;
ALTER TABLE farmers ENABLE ROW LEVEL SECURITY;

CREATE POLICY weighings_station_read ON weighings FOR SELECT TO tarvola_station
    USING (station_code = tarvola_current_station());
CREATE POLICY weighings_station_insert ON weighings FOR INSERT TO tarvola_station
    WITH CHECK (station_code = tarvola_current_station());
CREATE POLICY weighings_station_update ON weighings FOR UPDATE TO tarvola_station
    USING (station_code = tarvola_current_station())
    WITH CHECK (station_code = tarvola_current_station());
CREATE POLICY weighings_head_office_read ON weighings FOR SELECT TO tarvola_head_office USING (true);

-- The registry is shared: a station reads every farmer, writes its own.
CREATE POLICY farmers_station_read ON farmers FOR SELECT TO tarvola_station USING (true);
CREATE POLICY farmers_station_insert ON farmers FOR INSERT TO tarvola_station
    WITH CHECK (station_code = tarvola_current_station());
CREATE POLICY farmers_station_update ON farmers FOR UPDATE TO tarvola_station
    USING (station_code = tarvola_current_station())
    WITH CHECK (station_code = tarvola_current_station());
CREATE POLICY farmers_head_office ON farmers FOR ALL TO tarvola_head_office USING (true) WITH CHECK (true);

-- Creates the station `code` (when new) and its login role (when missing),
-- and returns the role's name. Runs with the rights of its caller, who must
-- be allowed to create roles.
CREATE FUNCTION tarvola_add_station(station text) RETURNS text LANGUAGE plpgsql AS $$
DECLARE
    role_name text := 'tarvola_st_' || lower(station);
BEGIN
    IF station !~ '^[A-Za-z0-9_]{1,32}$' THEN
        RAISE EXCEPTION 'Code de station invalide : « % » (lettres sans accent, chiffres et « _ », 32 au plus)', station
            USING ERRCODE = '22023';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles r WHERE r.rolname = role_name) THEN
        EXECUTE format('CREATE ROLE %I LOGIN', role_name);
    END IF;
    EXECUTE format('GRANT tarvola_station TO %I', role_name);
    INSERT INTO stations (code, role_name) VALUES (station, role_name) ON CONFLICT (code) DO NOTHING;
    RETURN (SELECT s.role_name FROM stations s WHERE s.code = station);
END
$$;
REVOKE ALL ON FUNCTION tarvola_add_station(text) FROM PUBLIC;
